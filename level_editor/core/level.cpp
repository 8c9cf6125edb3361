/*
 * Converts between the 1003-byte file form and a Level by copying the 11 header bytes and then the
 * 992 cells unchanged, so parsing and serializing again gives back the same bytes.
 */
#include "level_editor/core/level.h"

#include <algorithm>

namespace level {

Level parse_level(std::span<const std::uint8_t, kFileSize> bytes) {
  Level result;
  std::copy_n(bytes.begin(), kHeaderSize, result.header.bytes.begin());
  std::copy_n(bytes.begin() + kHeaderSize, kCellCount, result.cells.begin());
  return result;
}

LevelFile serialize_level(const Level& level) {
  LevelFile out{};
  auto next = std::copy(level.header.bytes.begin(), level.header.bytes.end(), out.begin());
  std::copy(level.cells.begin(), level.cells.end(), next);
  return out;
}

}  // namespace level
