/*
 * Gives commands their file access and turns failures into messages and exit codes. Reads gather
 * input locks that last until a write begins, so a command does all its reading first, then checks
 * its output names, then writes. The try_ form of reading reports a problem and lets the command
 * go on, while the plain form ends the run. Standard input and output share the name - and take
 * their own path through both reading and writing.
 */
#include "chip_check/run.h"

#include <algorithm>
#include <istream>
#include <iterator>
#include <vector>

#include "chip_check/chip_check.h"
#include "rom_files/folders.h"

namespace chip_check {

namespace {

constexpr std::string_view kProgram = "CHIP_CHECK";

// Code 0 with an empty detail means no reason is known, and the message then stops after the verb.
std::string cannot(std::string_view doing, const rom::IoError& error) {
  const bool known = error.code != 0 || !error.detail.empty();
  return error.path + ": cannot " + std::string(doing) + (known ? ": " + error.reason() : "");
}

}  // namespace

std::string input_name(const std::string& path) {
  return path == kStandardStream ? "standard input" : path;
}

std::string cannot_read(const rom::IoError& error) {
  return cannot("read", error);
}

std::string cannot_write(const rom::IoError& error) {
  return cannot("write", error);
}

std::string cannot_write(const files::WriteError& error) {
  return cannot("write", error) + (error.note.empty() ? "" : ".  " + error.note);
}

void Run::fail(int exit_code, const std::string& message) {
  console_.stop(exit_code, std::string(kProgram) + ": " + message + '\n');
}

void Run::complain(const std::string& message) {
  console_.write(std::string(kProgram) + ": " + message + '\n');
}

// An empty command gives the hint 'CHIP_CHECK --help', and "render" gives 'CHIP_CHECK render
// --help'.
void Run::usage(std::string_view command, const std::string& message) {
  fail(kExitUsage, message + "\nTry 'CHIP_CHECK " + std::string(command) +
                       (command.empty() ? "" : " ") + "--help'.");
}

std::optional<rom::Bytes> Run::read_standard_input() {
  if (read_standard_input_) {
    usage(command_, "standard input (-) is named twice; it can be read only once");
  }
  // Set before the first byte is read, so a second - is refused even when this read fails.
  read_standard_input_ = true;
  std::istream& in = console_.in();
  rom::Bytes bytes;
  char chunk[1 << 16];
  // A short last chunk makes read fail but leaves gcount above 0, so the tail is still kept. For
  // 70000 bytes the loop takes 65536, then 4464, then stops at a count of 0.
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    bytes.insert(bytes.end(), chunk, chunk + in.gcount());
    // The length of a stream is not known ahead, so the limit is tested after each chunk, and at
    // most one chunk is held beyond it.
    if (bytes.size() > kMaxInputSize) {
      complain("standard input: more than " + std::to_string(kMaxInputSize) +
               " bytes; this tool reads files of " + std::to_string(kMaxInputSize) +
               " bytes at most");
      return std::nullopt;
    }
  }
  // The loop also ends on a read error; bad() tells that from a normal end of input, so a
  // truncated read is not taken for a whole file.
  if (in.bad()) {
    complain("standard input: cannot read");
    return std::nullopt;
  }
  return bytes;
}

std::optional<rom::Bytes> Run::try_read(const std::string& path) {
  if (path == kStandardStream)
    return read_standard_input();
  // The lock comes before the file is located, so its size and its bytes are both taken under it.
  if (auto given_up = console_.input_locks().add(path)) {
    complain(cannot_read(*given_up));
    return std::nullopt;
  }
  files::Located located = files::locate_file(path);
  if (!located.found) {
    complain(path + ": " + files::not_located_reason(located, path));
    return std::nullopt;
  }
  // Tested on the located size, so an oversized file is refused before its contents are loaded.
  if (located.size > kMaxInputSize) {
    complain(path + ": " + std::to_string(located.size) + " bytes; this tool reads files of " +
             std::to_string(kMaxInputSize) + " bytes at most");
    return std::nullopt;
  }
  auto read = files::read_whole_file(path, kMaxInputSize, located.size);
  if (!read) {
    complain(cannot_read(read.error()));
    return std::nullopt;
  }
  return std::move(read.value());
}

rom::Bytes Run::read(const std::string& path) {
  auto bytes = try_read(path);
  // The message is empty because try_read has already said what went wrong.
  if (!bytes)
    console_.stop(kExitBadInput, "");
  return std::move(*bytes);
}

void Run::check_outputs(std::string_view command, std::span<const std::string> inputs,
                        std::span<const std::string> outputs, bool distinct_names) {
  // Leaves out -, so reading standard input and writing standard output in one run is no clash.
  auto named = [](std::span<const std::string> names) {
    std::vector<std::string> files;
    std::copy_if(names.begin(), names.end(), std::back_inserter(files),
                 [](const std::string& name) { return name != kStandardStream; });
    return files;
  };
  if (auto clash = files::find_clash(named(inputs), named(outputs), !distinct_names)) {
    usage(command, clash->other_is_input
                       ? "the output " + clash->output + " names the input " + clash->other +
                             "; choose another name"
                       : "two outputs name one file: " + clash->other + " and " + clash->output);
  }
}

void Run::refuse_standard_output(std::string_view command, const std::string& name,
                                 std::string_view what) {
  if (name == kStandardStream) {
    usage(command, std::string(what) + " cannot be standard output (-): " + std::string(command) +
                       " writes several files");
  }
}

void Run::write(std::span<const files::OutputFile> outputs) {
  console_.input_locks().release();  // the end of reading
  if (outputs.size() == 1 && outputs[0].path == kStandardStream) {
    // Failures show when the run ends, as every write to standard output does.
    out.write(reinterpret_cast<const char*>(outputs[0].bytes.data()),
              static_cast<std::streamsize>(outputs[0].bytes.size()));
    return;
  }
  // Looks through the whole list before write_files starts, so a misplaced - leaves nothing
  // written.
  for (const files::OutputFile& output : outputs) {
    if (output.path == kStandardStream)
      usage(command_, "standard output (-) can take only one file");
  }
  if (auto failed = files::write_files(outputs)) {
    fail(kExitWriteFailed, cannot_write(*failed));
  }
}

void Run::write_into_folder(const std::string& folder, std::span<const files::OutputFile> outputs) {
  console_.input_locks().release();  // the end of reading
  // A signal that comes while the folder is made or written waits until a folder left empty
  // is removed again.
  files::SignalsHeld held;
  // Keeps the state from before the folder is made: further down, !found.folder means that this
  // call made it.
  const files::Located found = files::locate_file(folder);
  if (found.found && !found.folder)
    fail(kExitWriteFailed, folder + ": not a folder");
  if (!found.folder) {
    if (int code = files::make_folder(folder))
      fail(kExitWriteFailed,
           folder + ": cannot make the folder: " + rom::IoError{folder, "mkdir", code}.reason());
  }
  auto failed = files::write_files(outputs);
  // A folder that existed before is left alone, even if empty. This must run before the fail
  // below, which does not return.
  if ((failed || held.came()) && !found.folder)
    files::remove_folder(folder);  // the folder made for them, if it is still empty
  if (failed)
    fail(kExitWriteFailed, cannot_write(*failed));
}

}  // namespace chip_check
