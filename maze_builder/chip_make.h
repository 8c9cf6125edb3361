// CHIP_MAKE: stores 1 to 16 level files in a new 5A/5B maze ROM pair and writes a copy of the
// program ROM pair 10A/10B whose maze directory names them as mazes 1 to n.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string_view>

#include "rom_common/rom_pair.h"

namespace maze_builder {

// The answer to the count prompt as a number: leading white space (codes 9 to 13 and 32) is
// skipped, an optional sign is taken, then the digits up to the first other character. The
// value is taken modulo 65536, digit by digit, so an answer of any length gives a defined count
// (-3 gives 65533, 65537 gives 1). No digits give 0.
std::uint16_t convert_count(std::string_view answer);

// A copy of the 10A/10B pair in which the directory entries of mazes 1 to count name slots 0 to
// count - 1 of the maze ROM image; every other byte keeps its source value. Refuses
// (std::out_of_range) a count above 16.
rom::RomPair copy_with_directory_patch(const rom::RomPair& source, std::size_t count);

// Runs the whole dialogue on the given streams and gives the exit code (rom::kExit...).
int chip_make(std::istream& in, std::ostream& out);

}  // namespace maze_builder
