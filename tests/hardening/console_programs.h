// The three console programs as the hardening tests see them: each prompt with its good
// answer, the input files those answers name, and what a run that succeeds writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "tests/support/console_texts.h"

namespace hardening {

using Bytes = std::vector<std::uint8_t>;

enum class Slot {
  kPairA,      // the A image of the input pair
  kPairB,      // its B image
  kLevel,      // a level file (CHIP_MAKE)
  kAttribute,  // the attribute file (CHIP_HERO)
  kOutput,     // the name of a file to write
  kNumber,     // a count or a maze number
};

struct Prompt {
  Slot slot;
  std::string answer;          // the good answer
  Bytes content;               // inputs: the file the answer names
  std::uintmax_t output_size;  // outputs: the size of the file a run writes
};

struct ConsoleProgram {
  std::string name;  // as built: CHIP_DIG, CHIP_MAKE, CHIP_HERO
  int (*dialogue)(std::istream& in, std::ostream& out);
  int not_found_pair;        // exit code of a missing A or B image
  int not_found_other;       // of a missing level or attribute file
  std::uintmax_t chip_size;  // of the input pair
  std::vector<Prompt> prompts;
  std::string success_tail;  // a run that succeeds ends its output with this

  // The good answers, each with its line end.
  std::string answers() const;
  // The same with every file name under `dir`, except the answers that `replace` gives by
  // prompt index, used as they stand.
  std::string answers_in(const std::filesystem::path& dir,
                         const std::map<std::size_t, std::string>& replace = {}) const;
  // Index of the prompt of the n-th output (0 for the first).
  std::size_t output_prompt(std::size_t n) const;
  // The output names in prompt order.
  std::vector<std::string> outputs() const;
  // Writes every input file of the good answers into the folder.
  void place_inputs(const std::filesystem::path& dir) const;
};

// Test parameters print as the program's name.
void PrintTo(const ConsoleProgram* program, std::ostream* os);

const ConsoleProgram& chip_dig();
const ConsoleProgram& chip_make();
const ConsoleProgram& chip_hero();
const std::vector<const ConsoleProgram*>& console_programs();

struct DialogueRun {
  int exit_code;
  std::string out;
};

// Runs the program's dialogue in this process.
DialogueRun run_in_process(const ConsoleProgram& program, const std::string& input);

// Writes a file whole; throws when it cannot.
void write_bytes(const std::filesystem::path& path, const Bytes& bytes);

// The texts the programs end with, from their one copy.
using test_support::cannot_read;
using test_support::cannot_write;
using test_support::kDamaged;
using test_support::kEndOfInput;
using test_support::not_found;

}  // namespace hardening
