/*
 * Copies a file of whatever size into a fixed-size level, padding a short one and cutting a long
 * one.
 */
#include "rom_common/level_reader.h"

#include <algorithm>

namespace rom {

LevelFileRead level_file_of(std::span<const std::uint8_t> bytes) {
  LevelFileRead level{};
  level.present = std::min(bytes.size(), level::kFileSize);
  std::fill(level.bytes.begin(), level.bytes.end(), kPastEnd);
  std::copy_n(bytes.begin(), level.present, level.bytes.begin());
  return level;
}

}  // namespace rom
