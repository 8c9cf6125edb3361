#include "chip_check/run.h"

#include <istream>
#include <system_error>

#include "chip_check/chip_check.h"

namespace chip_check {

namespace {

constexpr std::string_view kProgram = "CHIP_CHECK";

}  // namespace

std::string input_name(const std::string& path) {
  return path == kStandardStream ? "standard input" : path;
}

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

std::optional<rom::Bytes> Run::read_standard_input() {
  if (read_standard_input_) {
    usage("", "standard input (-) is named twice; it can be read only once");
  }
  read_standard_input_ = true;
  std::istream& in = console_.in();
  rom::Bytes bytes;
  char chunk[1 << 16];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    bytes.insert(bytes.end(), chunk, chunk + in.gcount());
    if (bytes.size() > kMaxInputSize) {
      complain("standard input: more than " + std::to_string(kMaxInputSize) +
               " bytes; this tool reads files of " + std::to_string(kMaxInputSize) +
               " bytes at most");
      return std::nullopt;
    }
  }
  if (in.bad()) {
    complain("standard input: cannot read");
    return std::nullopt;
  }
  return bytes;
}

std::optional<rom::Bytes> Run::try_read(const std::string& path) {
  if (path == kStandardStream)
    return read_standard_input();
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
    if (outputs[i] == kStandardStream)
      continue;
    for (const std::string& input : inputs) {
      if (input != kStandardStream && rom::same_file(outputs[i], input)) {
        usage(command,
              "the output " + outputs[i] + " names the input " + input + "; choose another name");
      }
    }
    for (std::size_t j = 0; j < i && !distinct_names; ++j) {
      if (outputs[j] != kStandardStream && rom::same_file(outputs[i], outputs[j])) {
        usage(command, "two outputs name one file: " + outputs[j] + " and " + outputs[i]);
      }
    }
  }
}

void Run::refuse_standard_output(std::string_view command, const std::string& name,
                                 std::string_view what) {
  if (name == kStandardStream) {
    usage(command, std::string(what) + " cannot be standard output (-): " + std::string(command) +
                       " writes several files");
  }
}

void Run::write(std::span<const rom::OutputFile> outputs) {
  if (outputs.size() == 1 && outputs[0].path == kStandardStream) {
    // Failures show when the run ends, as every write to standard output does.
    out.write(reinterpret_cast<const char*>(outputs[0].bytes.data()),
              static_cast<std::streamsize>(outputs[0].bytes.size()));
    return;
  }
  for (const rom::OutputFile& output : outputs) {
    if (output.path == kStandardStream)
      usage("", "standard output (-) can take only one file");
  }
  if (auto failed = rom::write_files(outputs)) {
    fail(kExitWriteFailed, failed->path + ": cannot write: " + failed->reason());
  }
}

void Run::write_into_folder(const std::filesystem::path& folder,
                            std::span<const rom::OutputFile> outputs) {
  std::error_code error;
  bool folder_exists = std::filesystem::is_directory(folder, error);
  if (!folder_exists && std::filesystem::exists(folder, error)) {
    fail(kExitWriteFailed, folder.string() + ": not a folder");
  }
  if (!folder_exists && (!std::filesystem::create_directory(folder, error) || error)) {
    fail(kExitWriteFailed, folder.string() + ": cannot make the folder: " +
                               (error ? error.message() : "unknown reason"));
  }
  if (auto failed = rom::write_files(outputs)) {
    if (!folder_exists)
      std::filesystem::remove(folder, error);  // the folder made for them
    fail(kExitWriteFailed, failed->path + ": cannot write: " + failed->reason());
  }
}

}  // namespace chip_check
