// Reading the two chip images of a pair named on the command line, and telling its kind.
#pragma once

#include <string>

#include "chip_check/run.h"
#include "rom_common/rom_pair.h"

namespace chip_check {

struct Pair {
  rom::RomPair image;
  bool program;  // 10A/10B; otherwise 5A/5B
};

// Reads a pair and tells its kind by the chip sizes: 16384 bytes each is a 10A/10B pair,
// 32768 bytes each with equal halves a 5A/5B pair as CHIP_MAKE writes it (its image is then
// the lower halves). Ends the run with kExitBadInput for any other pair, or for a 5A/5B pair
// when only 10A/10B will do.
Pair read_maze_pair(Run& run, const std::string& name_a, const std::string& name_b,
                    bool program_only);

}  // namespace chip_check
