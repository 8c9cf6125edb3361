/*
 * Runs a question-and-answer session that ends in one level file. The dialogue asks for all file
 * names first, then reads the ROM pair, and only after that asks for the maze number, so
 * extraction works on an image already in memory. The questions share one input stream, and
 * characters left unread by a number are seen by the next read.
 */
#include "maze_extractor/chip_dig.h"

#include <algorithm>
#include <array>
#include <istream>
#include <limits>
#include <span>
#include <string>

#include "rom_common/maze_directory.h"
#include "rom_common/maze_stream.h"

namespace maze_extractor {

namespace {

constexpr std::array<std::string_view, 7> kBanner = {
    "CHIP_DIG (version 1.02)\n",
    "This program extracts compressed mazes from the Dunmarrow ROMS.\n",
    "I don't completely understand the compression algorithm so this\n",
    "utility doesn't do a good job.  Most extracted mazes will only\n",
    "resemble the original you remember from the game.\n\n",
    console::kBugReportLine,
    "To use this program, you must have an image of ROM 10A and 10B.\n",
};

constexpr console::PairPrompts kPairPrompts{
    "\nEnter the file name of ROM 10A:  ", "Enter the file name of ROM 10B:  ",
    rom::kProgramChipSize};

constexpr std::string_view kLevelPrompt = "Enter a .lvl filename for the decompressed level:  ";

// Any number past this is out of range already; capping it keeps endless digits harmless.
constexpr long kNumberCap = 1'000'000;

// The blanks of the C locale, which "%d" skips.
bool is_blank(int c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}
bool is_digit(int c) {
  return c >= '0' && c <= '9';
}

void dialogue(console::Console& console) {
  for (std::string_view line : kBanner) {
    console.write(line);
  }
  console::PairNames names = console::ask_input_pair(console, kPairPrompts);
  std::string level_name = console::ask_line(console, kLevelPrompt);
  rom::RomPair pair = console::read_input_pair(console, names, rom::kProgramChipSize);
  int maze = ask_maze_number(console);
  level::LevelFile file = extract_maze(console, pair, maze);

  const std::string inputs[] = {names.a, names.b};
  const files::OutputFile output{level_name, file};
  console::write_outputs(console, inputs, std::span(&output, 1));
}

}  // namespace

int chip_dig(std::istream& in, std::ostream& out) {
  return console::run_dialogue(in, out, dialogue);
}

int ask_maze_number(console::Console& console) {
  std::istream& in = console.in();
  constexpr auto kEnd = std::char_traits<char>::eof();
  for (;;) {
    console.write(kMazePrompt);
    // Peeking leaves the character that ends the number in the stream for the next read.
    int c = in.peek();
    while (c != kEnd && is_blank(c)) {
      in.get();
      c = in.peek();
    }
    if (c == kEnd) {
      console::stop_at_end_of_input(console);
    }
    // The sign is kept only to refuse the answer: -5 collects 5, which would otherwise pass the
    // range test.
    bool negative = c == '-';
    if (c == '-' || c == '+') {
      in.get();
      c = in.peek();
    }
    if (!is_digit(c)) {
      // "%d" would fail on this text for ever; drop the line so the user can answer again.
      in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
      continue;
    }
    long value = 0;
    while (is_digit(c)) {
      // The cap applies after each digit, so the product stays near ten million at most and cannot
      // overflow a long.
      value = std::min(value * 10 + (c - '0'), kNumberCap);
      in.get();
      c = in.peek();
    }
    // A refused number leaves its tail unread: with "0x5", the next pass meets "x" and drops the
    // line.
    if (!negative && value >= 1 && value <= rom::kMazeCount) {
      return static_cast<int>(value);
    }
  }
}

level::LevelFile extract_maze(console::Console& console, const rom::RomPair& pair, int maze) {
  auto decoded = rom::decode_maze(pair, maze);
  if (!decoded) {
    console.stop(console::kExitNoBank, "Internal Error.  Exiting...");
  }
  // A bad verdict does not stop the extraction; the level is returned whatever the line says.
  console.write(rom::verdict_line(decoded->result));
  return level::serialize_level(decoded->level);
}

}  // namespace maze_extractor
