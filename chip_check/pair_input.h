// Reading the chip images named on the command line: one pair of either kind, or a ROM set.
#pragma once

#include <span>
#include <string>

#include "chip_check/run.h"
#include "rom_common/rom_pair.h"
#include "rom_common/rom_set.h"

namespace chip_check {

struct Pair {
  rom::RomPair image;
  bool program;  // 10A/10B; otherwise 5A/5B
};

// Reads a pair and tells its kind by the chip sizes: 16384 bytes each is a 10A/10B pair,
// 32768 bytes each with equal halves a 5A/5B pair as CHIP_MAKE writes it (its image is then
// the lower halves). Ends the run with kExitBadInput for any other pair.
Pair read_maze_pair(Run& run, const std::string& name_a, const std::string& name_b);

// Reads 10A and 10B, or 10A, 10B, 5A and 5B, as a ROM set. Ends the run with kExitBadInput when
// an image cannot be read or has the wrong size.
rom::RomSet read_rom_set(Run& run, std::span<const std::string> names);

// "Maze not badly mauled." for a maze read, "in 5A/5B slot 3" for one whose pair was not given.
std::string verdict_text(const rom::SetMaze& maze);

}  // namespace chip_check
