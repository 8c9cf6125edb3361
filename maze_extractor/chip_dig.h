// CHIP_DIG, the maze extractor: takes one of the 117 stored mazes out of the 10A/10B pair,
// decodes it and writes it as a level file.
#pragma once

#include <iosfwd>
#include <string_view>

#include "level_editor/core/level.h"
#include "rom_common/rom_pair.h"
#include "rom_console/console.h"

namespace maze_extractor {

inline constexpr std::string_view kMazePrompt = "Which maze would you like extracted?  (1-117):  ";

// Runs the whole dialogue on the two streams and gives the exit code: 0 when the level file
// was written, otherwise one of rom::kExit...
int chip_dig(std::istream& in, std::ostream& out);

// Asks for the maze number until it is 1 to 117, reading as a "%d" scan does: blanks and line
// ends before the number are skipped, an optional sign and the digits are taken, and the rest
// of the line waits for the next read, so "0 5" shows the prompt twice and gives 5. An answer
// that starts with no number has the rest of its line dropped before the prompt comes again.
// End of input stops with console::kExitEndOfInput.
int ask_maze_number(console::Console& console);

// Finds maze n's record, decodes its stream, writes the verdict line and gives the level file:
// the record's 11 header bytes, then cells 32 to 1023. A number without a bank stops with
// console::kExitNoBank.
level::LevelFile extract_maze(console::Console& console, const rom::RomPair& pair, int maze);

}  // namespace maze_extractor
