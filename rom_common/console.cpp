/*
 * Carries a question-and-answer session over two streams, from the prompts through reading inputs
 * to writing outputs. A step that fails calls Console::stop, which prints the message and throws;
 * run_dialogue catches that and returns the exit code, so the helpers hand back plain values.
 * Input sizes are checked as the names are asked for, while the contents are read later by
 * separate calls.
 */
#include "rom_common/console.h"

#include <sys/stat.h>

#include <istream>
#include <ostream>

namespace rom {

namespace {

// Not derived from std::exception, so a handler for that type in a dialogue's body lets it pass; a
// catch-all there would swallow the exit.
struct Stop {
  int exit_code;
};

}  // namespace

void Console::write(std::string_view text) {
  out_.write(text.data(), static_cast<std::streamsize>(text.size()));
  // A prompt has no line end, so without the flush it could stay buffered while the answer is
  // awaited.
  out_.flush();
}

void Console::stop(int exit_code, std::string_view message) {
  write(message);
  throw Stop{exit_code};
}

void stop_at_end_of_input(Console& console) {
  // The prompt has no line end of its own, so the message starts a line of its own.
  console.stop(kExitEndOfInput, "\nNo answer: standard input has ended.  Exiting...\n");
}

std::string ask_line(Console& console, std::string_view prompt) {
  console.write(prompt);
  std::string line;
  // At the end of input this fails only if no character was left: a last line without a line end
  // still counts as an answer, and so does an empty line.
  if (!std::getline(console.in(), line))
    stop_at_end_of_input(console);
  if (!line.empty() && line.back() == '\r')
    line.pop_back();
  return line;
}

Located locate_file(const std::string& name) {
  struct stat st {};
  // Any stat failure counts as not found, a denied folder on the way included; a folder itself
  // counts as found.
  if (::stat(name.c_str(), &st) != 0)
    return {};
  return {true, static_cast<std::uint64_t>(st.st_size)};
}

std::uint64_t locate_or_stop(Console& console, const std::string& name, int exit_code) {
  Located located = locate_file(name);
  if (!located.found)
    console.stop(exit_code, "Cannot locate " + name + "\n");
  return located.size;
}

PairNames ask_input_pair(Console& console, const PairPrompts& prompts) {
  PairNames names;
  names.a = ask_line(console, prompts.a);
  std::uint64_t size_a = locate_or_stop(console, names.a, kExitPairNotFound);
  names.b = ask_line(console, prompts.b);
  std::uint64_t size_b = locate_or_stop(console, names.b, kExitPairNotFound);
  if (!pair_sizes_ok(size_a, size_b, prompts.chip_size)) {
    console.stop(kExitPairDamaged, "The ROM files are damaged.  Exiting...\n");
  }
  return names;
}

namespace {

[[noreturn]] void stop_unreadable(Console& console, const IoError& error) {
  console.stop(kExitCannotRead,
               "Cannot read " + error.path + ": " + error.reason() + ".  Exiting...\n");
}

}  // namespace

RomPair read_input_pair(Console& console, const PairNames& names, std::size_t chip_size) {
  auto pair = read_rom_pair(names.a, names.b, chip_size);
  // stop_unreadable does not return, so value() is reached only on success.
  if (!pair)
    stop_unreadable(console, pair.error());
  return std::move(pair.value());
}

Prefix read_input(Console& console, const std::string& name, std::size_t count) {
  auto prefix = read_prefix(name, count);
  if (!prefix)
    stop_unreadable(console, prefix.error());
  return std::move(prefix.value());
}

void write_outputs(Console& console, std::span<const std::string> inputs,
                   std::span<const OutputFile> outputs, FileOps& ops) {
  // Every name is compared with the inputs and the earlier outputs before anything is written, so
  // a clash leaves the files untouched.
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const std::string& name = outputs[i].path;
    for (const std::string& input : inputs) {
      if (same_file(name, input)) {
        console.stop(kExitSameFile, "Cannot write " + name + ": it names the input file " + input +
                                        ".  Exiting...\n");
      }
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (same_file(name, outputs[j].path)) {
        console.stop(kExitSameFile, "Cannot write " + name + ": it names the same file as " +
                                        outputs[j].path + ".  Exiting...\n");
      }
    }
  }
  if (auto failed = write_files(outputs, ops)) {
    console.stop(kExitCannotWrite,
                 "Cannot write " + failed->path + ": " + failed->reason() + ".  Exiting...\n");
  }
}

int run_dialogue(std::istream& in, std::ostream& out, const std::function<void(Console&)>& body) {
  Console console(in, out);
  try {
    body(console);
  } catch (const Stop& stop) {
    return stop.exit_code;
  }
  return kExitSuccess;
}

}  // namespace rom
