// The grid that the maze encoder's stream must produce, and the few facts its parts share.
// Internal to maze_packer.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "level_editor/core/level.h"
#include "rom_common/maze_opcodes.h"
#include "rom_common/maze_stream.h"

namespace packer::detail {

// Room past the last cell, so run look-ups never need a bound check.
inline constexpr std::size_t kSpan = rom::kGridCells + 40;

// The grid the stream must produce; cells past the end hold a value no cell can hold, so no run
// ever reaches past cell 1023.
using Target = std::array<std::uint8_t, kSpan>;
inline constexpr std::uint8_t kNoCell = 0xFF;

inline Target make_target(const level::Cells& cells) {
  Target target;
  target.fill(kNoCell);
  std::copy(cells.begin(), cells.end(), target.begin() + rom::kFirstLevelCell);
  return target;
}

// A table entry the row coder never gains from: run-shape wall runs are beaten by the wall row
// and wall column opcodes. It fills unused slots, and its tile makes "wall" a possible first
// last tile.
inline constexpr std::uint8_t kIdleEntry = rom::make_entry(rom::kRunShape, level::kWall);

}  // namespace packer::detail
