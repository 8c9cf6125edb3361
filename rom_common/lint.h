// The warnings a maze author wants before burning a level into a ROM: what the game or the
// maze stream cannot take, and what the tiles' own names ask for; and those of an attribute
// file, which CHIP_HERO would apply. Works on the file's bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rom {

enum class LintKind {
  kFileSize,      // not exactly 1003 bytes (an attribute file: 24)
  kNotATile,      // a cell above 63, which the maze stream would read as a run code
  kNoStart,       // no "Must Have A Start" tile (15)
  kNoExit,        // no "Must Have An Exit" tile (16)
  kDoNotUse,      // a "Do Not Use" tile (61)
  kDragonArea,    // a dragon (60) without floor right of it, above it and above right
  kNotAPosition,  // an attribute byte that is neither a position of its list nor 255
};

struct LintWarning {
  LintKind kind;
  int row = 0;       // 1 to 31 for a cell, 0 for the whole file
  int column = 0;    // 0 to 31
  std::string text;  // "row 5, column 3: ..." for a cell; without the file's name
};

// The warnings of one level file, cells in file order. A file shorter than 1003 bytes gives
// its size warning only (its cells are not all there); a longer one is checked on its first
// 1003 bytes, which is all that the suite's readers use.
std::vector<LintWarning> lint_level(std::span<const std::uint8_t> file);

// The warnings of one attribute file, as the attribute editor refuses it: a size other than 24
// bytes, then each byte that is neither a position of its list nor 255, in byte order.
std::vector<LintWarning> lint_attributes(std::span<const std::uint8_t> file);

// lint_attributes for a name that ends in ".atr" (in any case), lint_level for any other.
std::vector<LintWarning> lint_file(std::string_view name, std::span<const std::uint8_t> file);

}  // namespace rom
