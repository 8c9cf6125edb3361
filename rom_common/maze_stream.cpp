/*
 * Decodes a maze by moving one cursor through the grid's cells in row order. Each opcode becomes
 * one or two runs; the fill functions write a run and return the cursor after it, which feeds the
 * next run. The tile a repeat copies is the other state kept between opcodes: literals and pattern
 * opcodes set it, while wall and floor runs leave it alone. The cursor starts below row 0, so that
 * row keeps what the caller put there unless a column run climbs into it.
 */
#include "rom_common/maze_stream.h"

#include <algorithm>

#include "rom_common/bytes.h"
#include "rom_common/maze_opcodes.h"

namespace rom {

namespace {

// The stream has no length of its own, so a record near the end of the image runs off it;
// what lies beyond reads as an erased chip would.
std::uint8_t stream_byte(std::span<const std::uint8_t> image, std::size_t start,
                         std::size_t index) {
  // Compares by subtraction so that start + index cannot overflow; the first test keeps the
  // subtraction from wrapping.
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

void set_pattern_table(level::LevelHeader& header, const PatternTable& patterns) {
  std::copy(patterns.begin(), patterns.end(),
            header.bytes.begin() + static_cast<std::ptrdiff_t>(level::kPatternTableOffset));
}

Grid initial_grid() {
  Grid grid{};
  std::fill(grid.begin(), grid.begin() + kFirstLevelCell, level::kWall);
  std::fill(grid.begin() + kFirstLevelCell, grid.end(), level::kFloor);
  return grid;
}

std::size_t fill_row_run(std::size_t cursor, level::TileCode value, std::uint8_t count,
                         Grid& grid) {
  // The second run of a pattern may start past the grid, where no valid iterator exists.
  if (cursor < grid.size()) {
    std::size_t end = std::min(cursor + count, grid.size());
    std::fill(grid.begin() + static_cast<std::ptrdiff_t>(cursor),
              grid.begin() + static_cast<std::ptrdiff_t>(end), value);
  }
  // Deliberately not clamped: 8 cells from cursor 1020 write four and return 1028, and that
  // overshoot is what clean() detects.
  return cursor + count;
}

std::size_t fill_column_run(std::size_t cursor, level::TileCode value, std::uint8_t count,
                            Grid& grid) {
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t rise = i * static_cast<std::size_t>(level::kColumns);
    // From cursor 70, a count of 4 writes cells 70, 38 and 6, then stops because 96 exceeds 70.
    if (rise > cursor) {
      break;  // the rest lies above row 0
    }
    set_cell(grid, cursor - rise, value);
  }
  return cursor + 1;
}

namespace {

// For a run-shape entry, 0x53 picks entry 1 and a column of 4; 0x52 picks the same entry and a row
// of 3.
std::size_t pattern_opcode(std::uint8_t opcode, const level::LevelHeader& header,
                           std::size_t cursor, level::TileCode& last_tile, Grid& grid) {
  std::uint8_t entry = header.bytes[level::kPatternTableOffset + pattern_slot(opcode)];
  level::TileCode tile = tile_of(entry);
  std::uint8_t count = short_count(opcode);
  // Set for every shape, so after a tile followed by floors a repeat copies the tile, not the
  // floor written last.
  last_tile = tile;
  switch (shape_of(entry)) {
    case kRunShape:
      return (opcode & kColumnBit) ? fill_column_run(cursor, tile, count, grid)
                                   : fill_row_run(cursor, tile, count, grid);
    case kFloorsThenTileShape:
      cursor = fill_row_run(cursor, level::kFloor, count, grid);
      return fill_row_run(cursor, tile, 1, grid);
    case kTileThenFloorsShape:
      cursor = fill_row_run(cursor, tile, 1, grid);
      return fill_row_run(cursor, level::kFloor, count, grid);
    default:  // kWallsThenTileShape
      cursor = fill_row_run(cursor, level::kWall, count, grid);
      return fill_row_run(cursor, tile, 1, grid);
  }
}

}  // namespace

DecodeResult decode_maze_stream(std::span<const std::uint8_t> image, std::size_t stream_offset,
                                const level::LevelHeader& header, Grid& grid) {
  level::TileCode last_tile =
      tile_of(header.bytes[level::kPatternTableOffset + kFirstLastTileEntry]);
  std::size_t cursor = kFirstLevelCell;
  std::size_t read = 0;
  // Every opcode moves the cursor on by at least one, so at most 992 bytes are read.
  while (cursor < kGridCells) {
    std::uint8_t opcode = stream_byte(image, stream_offset, read++);
    // The tests climb through the opcode bases, so each needs an upper bound alone; their order
    // matters.
    if (opcode < kPatternOp) {
      last_tile = opcode;
      cursor = fill_row_run(cursor, opcode, 1, grid);
    } else if (opcode < kRepeatOp) {
      cursor = pattern_opcode(opcode, header, cursor, last_tile, grid);
    } else if (opcode < kWallRowOp) {
      cursor = fill_row_run(cursor, last_tile, long_count(opcode), grid);
    } else if (opcode < kWallColumnOp) {
      cursor = fill_row_run(cursor, level::kWall, short_count(opcode), grid);
    } else if (opcode < kFloorRowOp) {
      cursor = fill_column_run(cursor, level::kWall, short_count(opcode), grid);
    } else {
      // The mask drops the bit that tells the two floor opcodes apart: 0xC3 and 0xE3 both write 4
      // floors, and 0xE3 then adds a wall, moving the cursor by 5.
      cursor = fill_row_run(cursor, level::kFloor, long_count(opcode), grid);
      if (opcode >= kFloorRowWallOp) {
        cursor = fill_row_run(cursor, level::kWall, 1, grid);
      }
    }
  }
  return {cursor, read};
}

// Decoding stops at 1024 or beyond, so the second message means the last opcode overshot.
std::string_view verdict_line(const DecodeResult& result) {
  return result.clean() ? "Maze not badly mauled.\n" : "Maze probably garbled.\n";
}

}  // namespace rom
