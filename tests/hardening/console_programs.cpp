/*
 * Describes the good dialogue of three console programs and turns it into what a test needs: input
 * text, input files on disk and the positions of the outputs. Each program's description is built
 * once, on first use, and handed out by const reference, so its address stays good for the rest of
 * the run. The order of the prompts matters throughout, because answers are fed line by line and
 * tests replace them by index.
 */
#include "tests/hardening/console_programs.h"

#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "attribute_patcher/chip_hero.h"
#include "maze_builder/chip_make.h"
#include "maze_extractor/chip_dig.h"
#include "rom_common/rom_pair.h"
#include "tests/support/console_texts.h"
#include "tests/support/temp_dir.h"

namespace hardening {

namespace {

// A 10A/10B pair whose maze 1 is a clean stream of 992 literals at pair offset 0x200.
std::vector<Bytes> program_pair() {
  rom::RomPair pair(rom::kProgramChipSize);
  // The long word at pair offset 12 must name the offset that the loop below fills.
  pair.set_long_word(12, 0x200);
  // 1003 bytes is also the size expected of maze.lvl; the remainder keeps each byte in 0 to 63, so
  // byte 63 is 63 and byte 64 is 0 again.
  for (std::size_t i = 0; i < 1003; ++i)
    pair.set_byte(0x200 + i, static_cast<std::uint8_t>(i % 64));
  Bytes a, b;
  rom::write_rom_pair(pair, a, b);
  return {a, b};
}

// Header bytes and cells all tile codes, so the level is valid anywhere.
Bytes level_file() {
  Bytes bytes(1003);
  // Steps of 5 wrap at 64, so byte 12 is 60 and byte 13 is 1.
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(i * 5 % 64);
  return bytes;
}

}  // namespace

void write_bytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // A failed open also ends here, since the stream stays failed and the write does nothing.
  if (!out)
    throw std::runtime_error("cannot write " + path.string());
}

std::string ConsoleProgram::answers() const {
  std::string text;
  for (const Prompt& p : prompts)
    text += p.answer + "\n";
  return text;
}

std::string ConsoleProgram::answers_in(const std::filesystem::path& dir,
                                       const std::map<std::size_t, std::string>& replace) const {
  std::string text;
  for (std::size_t i = 0; i < prompts.size(); ++i) {
    // A replacement wins over the slot's kind, so even a file name can be given without the
    // folder; an index past the last prompt is ignored.
    auto other = replace.find(i);
    if (other != replace.end()) {
      text += other->second;
    } else if (prompts[i].slot == Slot::kNumber) {
      text += prompts[i].answer;
    } else {
      text += (dir / prompts[i].answer).string();
    }
    text += "\n";
  }
  return text;
}

std::size_t ConsoleProgram::output_prompt(std::size_t n) const {
  for (std::size_t i = 0; i < prompts.size(); ++i) {
    // The count goes down only at output prompts, because && skips n-- at the others. For
    // CHIP_MAKE the outputs sit at 3, 4, 6 and 7, so n = 2 gives 6.
    if (prompts[i].slot == Slot::kOutput && n-- == 0)
      return i;
  }
  throw std::out_of_range("no such output");
}

DialogueRun run_in_process(const ConsoleProgram& program, const std::string& input) {
  // The dialogue meets the end of input right after the given text, so a short input tests that
  // case.
  std::istringstream in(input);
  std::ostringstream out;
  int code = program.dialogue(in, out);
  return {code, out.str()};
}

std::vector<std::string> ConsoleProgram::outputs() const {
  std::vector<std::string> names;
  for (const Prompt& p : prompts) {
    if (p.slot == Slot::kOutput)
      names.push_back(p.answer);
  }
  return names;
}

// The folder must exist already, as write_bytes creates none.
void ConsoleProgram::place_inputs(const std::filesystem::path& dir) const {
  for (const Prompt& p : prompts) {
    if (p.slot == Slot::kOutput || p.slot == Slot::kNumber)
      continue;
    write_bytes(dir / p.answer, p.content);
  }
}

const ConsoleProgram& chip_dig() {
  // The lambda lets both prompts take their images from one call of program_pair.
  static const ConsoleProgram program = [] {
    auto pair = program_pair();
    return ConsoleProgram{"CHIP_DIG",
                          maze_extractor::chip_dig,
                          1,
                          0,
                          rom::kProgramChipSize,
                          {{Slot::kPairA, "10A.bin", pair[0], 0},
                           {Slot::kPairB, "10B.bin", pair[1], 0},
                           {Slot::kOutput, "maze.lvl", {}, 1003},
                           {Slot::kNumber, "1", {}, 0}},
                          test_support::chip_dig_text::kClean};
  }();
  return program;
}

const ConsoleProgram& chip_make() {
  static const ConsoleProgram program = [] {
    auto pair = program_pair();
    return ConsoleProgram{"CHIP_MAKE",
                          maze_builder::chip_make,
                          1,
                          9,
                          rom::kProgramChipSize,
                          {{Slot::kNumber, "1", {}, 0},
                           {Slot::kPairA, "10A.bin", pair[0], 0},
                           {Slot::kPairB, "10B.bin", pair[1], 0},
                           {Slot::kOutput, "new10A.bin", {}, 16384},
                           {Slot::kOutput, "new10B.bin", {}, 16384},
                           {Slot::kLevel, "a.lvl", level_file(), 0},
                           {Slot::kOutput, "5A.bin", {}, 32768},
                           {Slot::kOutput, "5B.bin", {}, 32768}},
                          test_support::chip_make_text::kMazeChipsPrompt};
  }();
  return program;
}

const ConsoleProgram& chip_hero() {
  static const ConsoleProgram program{
      "CHIP_HERO",
      patcher::chip_hero,
      1,
      3,
      rom::kHeroChipSize,
      {{Slot::kPairA, "6A.bin", test_support::pattern(32768, 1), 0},
       {Slot::kPairB, "6B.bin", test_support::pattern(32768, 2), 0},
       {Slot::kAttribute,
        "h.atr",
        {7, 2, 0xFF, 3, 0, 1, 4, 5, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 0xFF, 0},
        0},
       {Slot::kOutput, "new6A.bin", {}, 32768},
       {Slot::kOutput, "new6B.bin", {}, 32768}},
      test_support::chip_hero_text::kPromptNew6B};
  return program;
}

const std::vector<const ConsoleProgram*>& console_programs() {
  // The pointers stay valid because each points to a function's static object.
  static const std::vector<const ConsoleProgram*> all = {&chip_dig(), &chip_make(), &chip_hero()};
  return all;
}

// GoogleTest finds this by argument-dependent lookup; without it a failed test would show the
// pointer's address.
void PrintTo(const ConsoleProgram* program, std::ostream* os) {
  *os << program->name;
}

}  // namespace hardening
