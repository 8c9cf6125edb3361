// The opcode layout of the compressed maze stream and the fields of its pattern table's
// entries: what the decoder reads and the encoder writes, in one place.
//
// Every byte is an opcode, chosen by its value alone; it runs from its base up to the next
// opcode's base. A run length k is the opcode's count field plus one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "level_editor/core/level.h"

namespace rom {

inline constexpr std::uint8_t kLiteralOp = 0x00;       // one cell of the byte itself (0 to 63)
inline constexpr std::uint8_t kPatternOp = 0x40;       // as the chosen table entry's shape says
inline constexpr std::uint8_t kRepeatOp = 0x80;        // row run of the last tile
inline constexpr std::uint8_t kWallRowOp = 0xA0;       // row run of wall
inline constexpr std::uint8_t kWallColumnOp = 0xB0;    // column run of wall
inline constexpr std::uint8_t kFloorRowOp = 0xC0;      // row run of floor
inline constexpr std::uint8_t kFloorRowWallOp = 0xE0;  // row run of floor, then one wall

// Four count bits for pattern, wall row and wall column; five for repeat, floor row and floor
// row and wall.
inline constexpr std::uint8_t kShortCountMask = 0x0F;
inline constexpr std::uint8_t kLongCountMask = 0x1F;
inline constexpr int kShortRun = kShortCountMask + 1;  // longest short run: 16
inline constexpr int kLongRun = kLongCountMask + 1;    // longest long run: 32

// Bits 4 and 5 of a pattern opcode choose the table entry.
inline constexpr int kPatternSlotShift = 4;
inline constexpr std::uint8_t kPatternSlotMask = 0x03;

// With a run-shape entry, bit 0 of the opcode is both the low bit of the count and the choice
// of a column run: row runs have odd lengths, column runs even ones.
inline constexpr std::uint8_t kColumnBit = 0x01;

constexpr std::uint8_t short_count(std::uint8_t opcode) {
  return static_cast<std::uint8_t>((opcode & kShortCountMask) + 1);
}
constexpr std::uint8_t long_count(std::uint8_t opcode) {
  return static_cast<std::uint8_t>((opcode & kLongCountMask) + 1);
}
constexpr std::size_t pattern_slot(std::uint8_t opcode) {
  return (opcode >> kPatternSlotShift) & kPatternSlotMask;
}

// A pattern table entry: bits 6 and 7 its shape, bits 0 to 5 its tile code t.
inline constexpr int kShapeShift = 6;
inline constexpr std::uint8_t kEntryTileMask = 0x3F;

inline constexpr int kRunShape = 0;             // row or column run of k cells of t
inline constexpr int kFloorsThenTileShape = 1;  // k floor cells, then one cell of t
inline constexpr int kTileThenFloorsShape = 2;  // one cell of t, then k floor cells
inline constexpr int kWallsThenTileShape = 3;   // k wall cells, then one cell of t
inline constexpr int kShapeCount = 4;

// Before the first opcode, the last tile (which a repeat copies) is the tile of this entry.
inline constexpr std::size_t kFirstLastTileEntry = 1;

constexpr int shape_of(std::uint8_t entry) {
  return entry >> kShapeShift;
}
constexpr level::TileCode tile_of(std::uint8_t entry) {
  return static_cast<level::TileCode>(entry & kEntryTileMask);
}
constexpr std::uint8_t make_entry(int shape, level::TileCode tile) {
  return static_cast<std::uint8_t>(shape << kShapeShift | tile);
}

}  // namespace rom
