// The level model shared by the whole suite and its 1003-byte file form. Plain C++, no Qt.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace level {

// One cell of a maze. Valid codes are 0 to 63, so a cell byte is also a literal code of the
// compressed maze stream; a byte of 64 or more would read as a run there.
using TileCode = std::uint8_t;

inline constexpr TileCode kFloor = 0;
inline constexpr TileCode kWall = 2;
inline constexpr TileCode kMaxTileCode = 63;
inline constexpr int kTileCount = 64;

inline constexpr int kColumns = 32;
inline constexpr int kRows = 32;                // row 0 is always wall and never stored
inline constexpr std::size_t kCellCount = 992;  // rows 1 to 31
inline constexpr std::size_t kHeaderSize = 11;
inline constexpr std::size_t kFileSize = kHeaderSize + kCellCount;  // 1003
// Header bytes 7 to 10: the maze stream's pattern table, entry i at byte 7 + i.
inline constexpr std::size_t kPatternTableOffset = 7;
inline constexpr std::size_t kPatternTableEntries = 4;

// Bytes 0-4 flag bits, 5-6 two nibbles each, 7-10 the maze stream's pattern table.
struct LevelHeader {
  std::array<std::uint8_t, kHeaderSize> bytes{};
  friend bool operator==(const LevelHeader&, const LevelHeader&) = default;
};

// Cell index k is row k / 32 + 1, column k % 32.
using Cells = std::array<TileCode, kCellCount>;

struct Level {
  LevelHeader header;
  Cells cells{};
  friend bool operator==(const Level&, const Level&) = default;
};

using LevelFile = std::array<std::uint8_t, kFileSize>;

// Takes the first 1003 bytes as they stand (cells above 63 included). Anything behind them is
// ignored; the caller must supply at least 1003 bytes.
Level parse_level(std::span<const std::uint8_t, kFileSize> bytes);
LevelFile serialize_level(const Level& level);

// What the editor holds for a cell byte read from a file: codes above 63 become floor.
constexpr TileCode editor_cell(std::uint8_t byte) {
  return byte > kMaxTileCode ? kFloor : byte;
}

}  // namespace level
