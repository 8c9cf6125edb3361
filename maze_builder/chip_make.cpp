/*
 * Runs a question-and-answer session that turns a pair of program ROM images and 1 to 16 level
 * files into four new images. build_rom_set asks for the count, the source pair, the names of the
 * new pair, the levels and the maze chip names, in that order, and puts each level into its slot
 * of a MazeRomImage as soon as it is read. After the last question it reads the program pair,
 * points its directory at the filled slots and hands all four outputs to one final write.
 */
#include "maze_builder/chip_make.h"

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "level_editor/core/level.h"
#include "maze_builder/maze_rom_image.h"
#include "rom_common/maze_directory.h"
#include "rom_common/maze_slots.h"
#include "rom_console/console.h"
#include "rom_files/image_files.h"

namespace maze_builder {

namespace {

// One write a line; line 9 is the suite's bug report line.
constexpr std::array<std::string_view, 10> kBanner = {
    "CHIP_MAKE (version 1.02)\n",
    "This program creates two new ROMs to be placed in board locations\n",
    "5A and 5B.  Additionally, it creates two ROMs to replace the ones\n",
    "located in 10A and 10B.  You must re-install all four ROMs each\n",
    "time you build a new set of mazes with this program.  You can\n",
    "specify 1 to 16 levels to add.  The first six you add will\n",
    "replace levels 1 through 6 in normal game play.  Any additional\n",
    "levels you add will appear randomly during the game.\n",
    console::kBugReportLine,
    "To use this program, you must have an image of ROM 10A and 10B.\n\n",
};

constexpr std::string_view kCountPrompt = "How many .lvl files to merge?  (1-16):  ";
constexpr console::PairPrompts kSourcePrompts{
    "Enter the file name of ROM 10A:  ", "Enter the file name of ROM 10B:  ",
    rom::kProgramChipSize};
constexpr std::string_view kNew10APrompt = "Enter a name for the new ROM 10A:  ";
constexpr std::string_view kNew10BPrompt = "Enter a name for the new ROM 10B:  ";
constexpr std::string_view kLevelPrompt = "Enter a .lvl filename to add:  ";
constexpr std::string_view kMazeNamesIntro =
    "\nOK, now tell me file names to save the new ROM 5A and 5B.\n";
constexpr std::string_view k5APrompt = "Enter the file name of ROM 5A:  ";
constexpr std::string_view k5BPrompt = "Enter the file name of ROM 5B:  ";

// The range from '\t' to '\r' takes in tab, line feed, vertical tab, form feed and carriage
// return: with the space, what isspace accepts in the C locale.
constexpr bool is_white_space(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

void build_rom_set(console::Console& console) {
  for (std::string_view line : kBanner)
    console.write(line);

  std::uint16_t count = 0;
  // Starting from 0 makes the question come at least once. An answer without digits converts to 0
  // and is asked again.
  while (count < 1 || count > rom::kSlotCount)
    count = convert_count(console::ask_line(console, kCountPrompt));

  const console::PairNames source = console::ask_input_pair(console, kSourcePrompts);
  console::PairNames patched;
  patched.a = console::ask_line(console, kNew10APrompt);
  patched.b = console::ask_line(console, kNew10BPrompt);

  // Every file read is an input, so no output may name it.
  std::vector<std::string> inputs{source.a, source.b};
  MazeRomImage image;
  for (std::size_t slot = 0; slot < count; ++slot) {
    std::string name = console::ask_line(console, kLevelPrompt);
    files::InputLocks reading;  // held while this level is located and read
    const std::uint64_t size =
        console::locate_or_stop(console, name, console::kExitLevelNotFound, reading);
    auto file = files::read_level_file(name, size);
    if (!file)
      console::stop_unreadable(console, file.error());
    // Padding a short file with 0xFF would store floor-and-wall opcodes in place of its cells.
    if (!file.value().complete()) {
      console.stop(console::kExitLevelTooShort, name + ": " + std::to_string(file.value().present) +
                                                    " bytes, a level file has " +
                                                    std::to_string(level::kFileSize) +
                                                    ".  Exiting...\n");
    }
    // Slots fill from 0 upward without gaps, in the order the levels are named, so the count alone
    // tells the directory patch which slots are in use.
    place_level(image, slot, file.value().bytes);
    // Moved only here, since the messages above still need the name.
    inputs.push_back(std::move(name));
  }

  console.write(kMazeNamesIntro);
  console::PairNames mazes;
  mazes.a = console::ask_line(console, k5APrompt);
  mazes.b = console::ask_line(console, k5BPrompt);

  // Everything is read and built before the first output is touched.
  const rom::RomPair program = console::read_input_pair(console, source, rom::kProgramChipSize);
  const ChipImages maze_chips = maze_chip_files(image);
  ChipImages program_chips;
  rom::write_rom_pair(copy_with_directory_patch(program, count), program_chips.a, program_chips.b);

  const std::array<files::OutputFile, 4> outputs{{
      {mazes.a, maze_chips.a},
      {mazes.b, maze_chips.b},
      {patched.a, program_chips.a},
      {patched.b, program_chips.b},
  }};
  console::write_outputs(console, inputs, outputs);
}

}  // namespace

// Takes leading white space, one optional sign, then digits up to the first other character: "
// 12abc" gives 12, an empty answer 0. Nothing is refused here; the range check is the caller's.
std::uint16_t convert_count(std::string_view answer) {
  std::size_t i = 0;
  while (i < answer.size() && is_white_space(answer[i]))
    ++i;
  bool negative = false;
  if (i < answer.size() && (answer[i] == '+' || answer[i] == '-')) {
    negative = answer[i] == '-';
    ++i;
  }
  // Unsigned 16-bit arithmetic wraps, which is exactly the reduction modulo 65536.
  std::uint16_t value = 0;
  for (; i < answer.size() && answer[i] >= '0' && answer[i] <= '9'; ++i) {
    // Cutting to 16 bits at each digit gives the same result as cutting once at the end: for
    // 65537, 6553 * 10 + 7 is stored as 1.
    value = static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(answer[i] - '0'));
  }
  // The negative wraps too: -1 becomes 65535, which the caller's range check turns away.
  return negative ? static_cast<std::uint16_t>(0u - value) : value;
}

rom::RomPair copy_with_directory_patch(const rom::RomPair& source, std::size_t count) {
  if (count > rom::kSlotCount)
    throw std::out_of_range("at most 16 mazes can be patched in");
  rom::RomPair patched = source;
  for (std::size_t slot = 0; slot < count; ++slot) {
    // Directory entries count from 1 and slots from 0: with a count of 3, entries 1 to 3 receive
    // the addresses of slots 0 to 2, and the later entries stay as in the source.
    patched.set_long_word(rom::directory_entry_offset(static_cast<int>(slot) + 1),
                          rom::slot_address(slot));
  }
  return patched;
}

int chip_make(std::istream& in, std::ostream& out) {
  return console::run_dialogue(in, out, build_rom_set);
}

}  // namespace maze_builder
