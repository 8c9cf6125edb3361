// The level file that bytes hold, with the count of them the file really had.
#pragma once

#include <cstddef>
#include <span>

#include "level_editor/core/level.h"
#include "rom_common/bytes.h"

namespace rom {

struct LevelFileRead {
  level::LevelFile bytes;  // the file's first 1003 bytes; kPastEnd past a short end
  std::size_t present;     // how many the file held, at most 1003

  bool complete() const { return present == level::kFileSize; }
};

// The level file that bytes read from somewhere hold: their first 1003 bytes, with the count.
LevelFileRead level_file_of(std::span<const std::uint8_t> bytes);

}  // namespace rom
