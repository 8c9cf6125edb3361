// CHIP_HERO: applies an attribute file to copies of the 6A and 6B chip images.
#pragma once

#include <iosfwd>

namespace patcher {

// Holds the whole dialogue on `in` and `out` and gives the exit code: 0 when both new images are
// written, 1 when 6A or 6B cannot be located, 2 for a damaged pair, 3 when the attribute file
// cannot be located, and the shared codes of rom_console/console.h (4 end of input, 5 an input
// that cannot be read, 6 an output that cannot be written, 7 an output naming an input or the
// other output). Both new images are written or neither is.
int chip_hero(std::istream& in, std::ostream& out);

}  // namespace patcher
