// Runs a console dialogue in-process on answers chosen by the fuzz input, in a scratch folder
// of small input files, and checks what must hold whatever the answers:
//
// - the run ends with one of the program's documented exit codes, and its last message is the
//   one that code stands for;
// - no temporary file is ever left behind;
// - a run that fails leaves every file as it was and creates none;
// - a run that succeeds changes or creates only files of an output's size (at most as many as
//   the program writes), keeps every symbolic link, and keeps a replaced file's mode.
//
// The input is a script of answers, one a line, as a user would type them; raw text has each
// '/' made '_', so it names nothing outside the scratch folder. A line that starts with byte 1
// picks a name by its next byte from a table of names with a '/' (outputs in new and missing
// folders, /dev/null, /dev/full, other spellings of an input); byte 2 makes a line of
// 80 + 20 x (next byte) copies of the byte after it; byte 3 ends the input there. After a byte
// 4 come two input files of their own, "fuzzed" and "fuzzedB": a size choice for each (an index
// into the dialogue's fuzzed_sizes, raw when out of range), then their bytes, half each.
//
// The scratch folder holds 10A and 10B (a 10A/10B pair), 6A and 6B, a.lvl (1003 bytes),
// long.lvl, short.lvl, empty, h.atr, a folder dir, link10A (a link to 10A) and dangling (a link
// to nothing).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace fuzz {

struct ExitRule {
  int code;
  // The run's standard output must end with this text ...
  std::string tail;
  // ... and hold this one somewhere (empty: no such test).
  std::string contains;
};

struct Dialogue {
  int (*run)(std::istream& in, std::ostream& out);
  std::vector<ExitRule> exits;               // every code the program may end with
  std::vector<std::uintmax_t> output_sizes;  // the size of each file it writes
  std::vector<std::size_t> fuzzed_sizes;     // sizes the fuzzed input files may be cut to
  // Checks one written output further; gives false when it is wrong.
  bool (*output_ok)(const std::vector<std::uint8_t>& bytes) = nullptr;
};

// Makes the scratch folder and moves into it, so every path handed to libFuzzer must be
// absolute; the folder is removed at exit. Call once, from LLVMFuzzerInitialize.
void enter_scratch_folder();

// Runs one fuzz input through the dialogue and traps on any broken property.
void run_dialogue_input(const Dialogue& dialogue, const std::uint8_t* data, std::size_t size);

}  // namespace fuzz
