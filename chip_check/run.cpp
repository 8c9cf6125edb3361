#include "chip_check/run.h"

#include "chip_check/chip_check.h"

namespace chip_check {

namespace {

constexpr std::string_view kProgram = "CHIP_CHECK";

}  // namespace

void Run::fail(int exit_code, const std::string& message) {
  console_.stop(exit_code, std::string(kProgram) + ": " + message + '\n');
}

void Run::complain(const std::string& message) {
  console_.write(std::string(kProgram) + ": " + message + '\n');
}

void Run::usage(std::string_view command, const std::string& message) {
  fail(kExitUsage, message + "\nTry 'CHIP_CHECK " + std::string(command) +
                       (command.empty() ? "" : " ") + "--help'.");
}

std::optional<rom::Bytes> Run::try_read(const std::string& path) {
  rom::Located located = rom::locate_file(path);
  if (!located.found) {
    complain(path + ": not found");
    return std::nullopt;
  }
  if (located.size > kMaxInputSize) {
    complain(path + ": " + std::to_string(located.size) + " bytes; this tool reads files of " +
             std::to_string(kMaxInputSize) + " bytes at most");
    return std::nullopt;
  }
  auto read = rom::read_prefix(path, static_cast<std::size_t>(located.size));
  if (!read) {
    complain(path + ": cannot read: " + read.error().reason());
    return std::nullopt;
  }
  read.value().bytes.resize(read.value().present);  // a file that shrank meanwhile
  return std::move(read.value().bytes);
}

rom::Bytes Run::read(const std::string& path) {
  auto bytes = try_read(path);
  if (!bytes)
    console_.stop(kExitBadInput, "");
  return std::move(*bytes);
}

void Run::check_outputs(std::string_view command, std::span<const std::string> inputs,
                        std::span<const std::string> outputs, bool distinct_names) {
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    for (const std::string& input : inputs) {
      if (rom::same_file(outputs[i], input)) {
        usage(command,
              "the output " + outputs[i] + " names the input " + input + "; choose another name");
      }
    }
    for (std::size_t j = 0; j < i && !distinct_names; ++j) {
      if (rom::same_file(outputs[i], outputs[j])) {
        usage(command, "two outputs name one file: " + outputs[j] + " and " + outputs[i]);
      }
    }
  }
}

void Run::write(std::span<const rom::OutputFile> outputs) {
  if (auto failed = rom::write_files(outputs)) {
    fail(kExitWriteFailed, failed->path + ": cannot write: " + failed->reason());
  }
}

}  // namespace chip_check
