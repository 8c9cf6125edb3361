// Level files made in the test, so every byte is known: a clean level and patterned ones.
#pragma once

#include <cstddef>
#include <cstdint>

#include "level_editor/core/level.h"
#include "level_editor/core/tiles.h"
#include "tests/support/temp_dir.h"

namespace rom_common_test {

using test_support::Bytes;

// Header byte offset of the cell at maze row 1 to 31, column 0 to 31.
constexpr std::size_t cell_offset(int row, int column) {
  return level::kHeaderSize + static_cast<std::size_t>((row - 1) * level::kColumns + column);
}

// A level with no warnings: all floor, a start at row 2 column 2, an exit at row 30 column 29,
// and a header whose bytes differ so a misplaced read shows.
inline Bytes clean_level() {
  Bytes bytes(level::kFileSize, level::kFloor);
  for (std::size_t i = 0; i < level::kHeaderSize; ++i) {
    bytes[i] = static_cast<std::uint8_t>(0x11 * (i + 1));
  }
  bytes[cell_offset(2, 2)] = level::kStartTile;
  bytes[cell_offset(30, 29)] = level::kExitTile;
  return bytes;
}

// A level whose cells are (i * step + seed) mod 64: valid tile codes, different per seed.
inline Bytes patterned_level(unsigned seed, unsigned step = 7) {
  Bytes bytes = clean_level();
  for (std::size_t i = 0; i < level::kCellCount; ++i) {
    bytes[level::kHeaderSize + i] = static_cast<std::uint8_t>((i * step + seed) % 64);
  }
  return bytes;
}

}  // namespace rom_common_test
