#include "rom_common/maze_stream.h"

#include <algorithm>

#include "rom_common/file_io.h"

namespace rom {

namespace {

constexpr std::size_t kPatternTable = 7;  // header bytes 7 to 10
constexpr std::size_t kFirstTileEntry = 8;
constexpr std::uint8_t kTileMask = 0x3F;

// The stream has no length of its own, so a record near the end of the image runs off it;
// what lies beyond reads as an erased chip would.
std::uint8_t stream_byte(std::span<const std::uint8_t> image, std::size_t start,
                         std::size_t index) {
  if (start >= image.size() || index >= image.size() - start) {
    return kPastEnd;
  }
  return image[start + index];
}

void set_cell(Grid& grid, std::size_t cell, level::TileCode value) {
  if (cell < grid.size()) {
    grid[cell] = value;
  }
}

}  // namespace

Grid initial_grid() {
  Grid grid{};
  std::fill(grid.begin(), grid.begin() + kFirstLevelCell, level::kWall);
  std::fill(grid.begin() + kFirstLevelCell, grid.end(), level::kFloor);
  return grid;
}

std::size_t fill_row_run(std::size_t cursor, level::TileCode value, std::uint8_t count,
                         Grid& grid) {
  if (cursor < grid.size()) {
    std::size_t end = std::min(cursor + count, grid.size());
    std::fill(grid.begin() + static_cast<std::ptrdiff_t>(cursor),
              grid.begin() + static_cast<std::ptrdiff_t>(end), value);
  }
  return cursor + count;
}

std::size_t fill_column_run(std::size_t cursor, level::TileCode value, std::uint8_t count,
                            Grid& grid) {
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t rise = i * static_cast<std::size_t>(level::kColumns);
    if (rise > cursor) {
      break;  // the rest lies above row 0
    }
    set_cell(grid, cursor - rise, value);
  }
  return cursor + 1;
}

namespace {

std::size_t pattern_opcode(std::uint8_t opcode, const level::LevelHeader& header,
                           std::size_t cursor, level::TileCode& last_tile, Grid& grid) {
  std::uint8_t entry = header.bytes[kPatternTable + ((opcode >> 4) & 3u)];
  auto tile = static_cast<level::TileCode>(entry & kTileMask);
  auto count = static_cast<std::uint8_t>((opcode & 0x0Fu) + 1);
  last_tile = tile;
  switch (entry >> 6) {
    case 0:
      // Bit 0 is both the low bit of the length and the choice of direction.
      return (opcode & 1u) ? fill_column_run(cursor, tile, count, grid)
                           : fill_row_run(cursor, tile, count, grid);
    case 1:
      cursor = fill_row_run(cursor, level::kFloor, count, grid);
      return fill_row_run(cursor, tile, 1, grid);
    case 2:
      cursor = fill_row_run(cursor, tile, 1, grid);
      return fill_row_run(cursor, level::kFloor, count, grid);
    default:
      cursor = fill_row_run(cursor, level::kWall, count, grid);
      return fill_row_run(cursor, tile, 1, grid);
  }
}

}  // namespace

DecodeResult decode_maze_stream(std::span<const std::uint8_t> image, std::size_t stream_offset,
                                const level::LevelHeader& header, Grid& grid) {
  auto last_tile = static_cast<level::TileCode>(header.bytes[kFirstTileEntry] & kTileMask);
  std::size_t cursor = kFirstLevelCell;
  std::size_t read = 0;
  // Every opcode moves the cursor on by at least one, so at most 992 bytes are read.
  while (cursor < kGridCells) {
    std::uint8_t opcode = stream_byte(image, stream_offset, read++);
    auto short_count = static_cast<std::uint8_t>((opcode & 0x0Fu) + 1);
    auto long_count = static_cast<std::uint8_t>((opcode & 0x1Fu) + 1);
    switch (opcode >> 6) {
      case 0:
        last_tile = opcode;
        cursor = fill_row_run(cursor, opcode, 1, grid);
        break;
      case 1:
        cursor = pattern_opcode(opcode, header, cursor, last_tile, grid);
        break;
      case 2:
        if (opcode < 0xA0) {
          cursor = fill_row_run(cursor, last_tile, long_count, grid);
        } else if (opcode < 0xB0) {
          cursor = fill_row_run(cursor, level::kWall, short_count, grid);
        } else {
          cursor = fill_column_run(cursor, level::kWall, short_count, grid);
        }
        break;
      default:
        cursor = fill_row_run(cursor, level::kFloor, long_count, grid);
        if (opcode >= 0xE0) {
          cursor = fill_row_run(cursor, level::kWall, 1, grid);
        }
        break;
    }
  }
  return {cursor, read};
}

std::string_view verdict_line(const DecodeResult& result) {
  return result.clean() ? "Maze not badly mauled.\n" : "Maze probably garbled.\n";
}

}  // namespace rom
