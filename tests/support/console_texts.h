// The fixed texts of CHIP_DIG, CHIP_MAKE and CHIP_HERO, written out once for every test that
// checks what they show: banners, prompts and the messages a run stops with. Kept apart from
// the programs' own strings, so a changed text in a program fails the tests.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

#include "rom_console/console.h"

namespace test_support {

// ---- stop messages every program shares

inline const std::string kEndOfInput = "\nNo answer: standard input has ended.  Exiting...\n";
inline const std::string kDamaged = "The ROM files are damaged.  Exiting...\n";

// Unlike the stop messages around it, this one does not end in "Exiting...", so a test must add
// whatever the program prints next.
inline std::string not_found(const std::string& name) {
  return "Cannot locate " + name + "\n";
}
// The reason is the system's text for `error`.
inline std::string cannot_read(const std::string& name, int error) {
  // The text of std::strerror can differ between systems, so it is looked up when the test runs
  // instead of being written out here. It is copied into the string at once, as a later call may
  // overwrite its buffer.
  return "Cannot read " + name + ": " + std::strerror(error) + ".  Exiting...\n";
}
inline std::string cannot_write(const std::string& name, int error) {
  return "Cannot write " + name + ": " + std::strerror(error) + ".  Exiting...\n";
}
inline std::string names_input(const std::string& output, const std::string& input) {
  return "Cannot write " + output + ": it names the input file " + input + ".  Exiting...\n";
}
// The refused name comes first and the one it clashes with second. Both are strings, so swapped
// arguments still compile and only the comparison fails: ("a.bin", "b.bin") gives "Cannot write
// a.bin: it names the same file as b.bin."
inline std::string names_output(const std::string& output, const std::string& other) {
  return "Cannot write " + output + ": it names the same file as " + other + ".  Exiting...\n";
}

// ---- CHIP_DIG

namespace chip_dig_text {

// The bug report line is the one part taken from rom_console/console.h, so this text follows any
// change made there.
inline std::string banner() {
  return "CHIP_DIG (version 1.02)\n"
         "This program extracts compressed mazes from the Dunmarrow ROMS.\n"
         "I don't completely understand the compression algorithm so this\n"
         "utility doesn't do a good job.  Most extracted mazes will only\n"
         "resemble the original you remember from the game.\n\n" +
         std::string(console::kBugReportLine) +
         "To use this program, you must have an image of ROM 10A and 10B.\n";
}
// The leading line break makes the blank line after the banner, which ends in a single one. The
// CHIP_MAKE banner ends in two, so its prompts start without.
inline const std::string kPromptA = "\nEnter the file name of ROM 10A:  ";
inline const std::string kPromptB = "Enter the file name of ROM 10B:  ";
inline const std::string kPromptLevel = "Enter a .lvl filename for the decompressed level:  ";
inline const std::string kPromptMaze = "Which maze would you like extracted?  (1-117):  ";
inline const std::string kClean = "Maze not badly mauled.\n";
inline const std::string kGarbled = "Maze probably garbled.\n";
// Has no line break at the end, unlike kClean and kGarbled, which matters where the whole output
// is compared.
inline const std::string kInternalError = "Internal Error.  Exiting...";

// The banner and every prompt before the maze number.
inline std::string dialogue() {
  // The prompts follow each other on one line, because answers read from standard input are no
  // part of what the program prints.
  return banner() + kPromptA + kPromptB + kPromptLevel;
}

}  // namespace chip_dig_text

// ---- CHIP_MAKE

namespace chip_make_text {

inline std::string banner() {
  return std::string(
             "CHIP_MAKE (version 1.02)\n"
             "This program creates two new ROMs to be placed in board locations\n"
             "5A and 5B.  Additionally, it creates two ROMs to replace the ones\n"
             "located in 10A and 10B.  You must re-install all four ROMs each\n"
             "time you build a new set of mazes with this program.  You can\n"
             "specify 1 to 16 levels to add.  The first six you add will\n"
             "replace levels 1 through 6 in normal game play.  Any additional\n"
             "levels you add will appear randomly during the game.\n") +
         std::string(console::kBugReportLine) +
         "To use this program, you must have an image of ROM 10A and 10B.\n\n";
}
inline const std::string kCountPrompt = "How many .lvl files to merge?  (1-16):  ";
inline const std::string kPromptA = "Enter the file name of ROM 10A:  ";
inline const std::string kPromptB = "Enter the file name of ROM 10B:  ";
inline const std::string kPromptNewA = "Enter a name for the new ROM 10A:  ";
inline const std::string kPromptNewB = "Enter a name for the new ROM 10B:  ";
inline const std::string kLevelPrompt = "Enter a .lvl filename to add:  ";
// Two prompts in one string: nothing is printed between them, so the question for ROM 5B follows
// directly on the one for ROM 5A.
inline const std::string kMazeChipsPrompt =
    "\nOK, now tell me file names to save the new ROM 5A and 5B.\n"
    "Enter the file name of ROM 5A:  Enter the file name of ROM 5B:  ";

// The prompts from the source pair to the first level prompt.
inline std::string dialogue_to_levels() {
  // Leaves out kCountPrompt, which a test has to put between banner() and this text.
  return kPromptA + kPromptB + kPromptNewA + kPromptNewB;
}
// Everything a successful run shows after the count, for n levels.
inline std::string rest_of_dialogue(std::size_t n) {
  // For n = 2 this gives the four ROM prompts, kLevelPrompt twice and then kMazeChipsPrompt; for n
  // = 0 the level prompts drop out. The range 1-16 is not checked here.
  std::string text = dialogue_to_levels();
  for (std::size_t k = 0; k < n; ++k)
    text += kLevelPrompt;
  return text + kMazeChipsPrompt;
}
// Only formats the size and compares nothing: ("a.lvl", 1002) gives "a.lvl: 1002 bytes, a level
// file has 1003." The 1003 is part of the fixed text.
inline std::string level_too_short(const std::string& name, std::size_t size) {
  return name + ": " + std::to_string(size) + " bytes, a level file has 1003.  Exiting...\n";
}

}  // namespace chip_make_text

// ---- CHIP_HERO

namespace chip_hero_text {

// Ends with a blank line, so kPrompt6A can follow without a line break of its own.
inline std::string banner() {
  return std::string(
             "CHIP_HERO (prototype version)\n"
             "This program creates two new ROMs to be placed in board locations\n"
             "6A and 6B.  Using a .atr file you create with the attribute\n"
             "editor, this program patches the ROM tables.\n") +
         std::string(console::kBugReportLine) +
         "To use this program, you must have an image of ROM 6A and 6B.\n\n";
}
inline const std::string kPrompt6A = "Enter the file name of the original ROM 6A:  ";
inline const std::string kPrompt6B = "Enter the file name of the original ROM 6B:  ";
inline const std::string kPromptAttributes = "Enter the attribute file name:  ";
inline const std::string kPromptNew6A = "Enter a name for the new ROM 6A:  ";
inline const std::string kPromptNew6B = "Enter a name for the new ROM 6B:  ";
// Must stay below the five prompts it joins: inline variables are initialised in the order they
// are defined, and a prompt defined later would still be empty when read here.
inline const std::string kAllPrompts =
    kPrompt6A + kPrompt6B + kPromptAttributes + kPromptNew6A + kPromptNew6B;

}  // namespace chip_hero_text

}  // namespace test_support
