// The compressed maze stream: one opcode a byte, writing cells of the 32 x 32 grid from cell 32
// (row 1, column 0) on.
//
// The decoder is safe on any input: it never reads outside the image it is given (bytes past
// its end read as kPastEnd) and never writes outside the grid (cells of a run that would lie
// past cell 1023 or above row 0 are dropped, while the cursor moves as the opcode says).
// Every cell it writes is a tile code from 0 to 63.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "level_editor/core/level.h"

namespace rom {

inline constexpr std::size_t kGridCells = 1024;
inline constexpr std::size_t kFirstLevelCell = 32;

// Cell index = row * 32 + column.
using Grid = std::array<level::TileCode, kGridCells>;

// Header bytes 7 to 10, entry i at byte 7 + i; rom_common/maze_opcodes.h gives its fields.
using PatternTable = std::array<std::uint8_t, level::kPatternTableEntries>;

// Puts the table into header bytes 7 to 10, where the decoder reads it.
void set_pattern_table(level::LevelHeader& header, const PatternTable& patterns);

// Row 0 wall, rows 1 to 31 floor: the grid before a stream is decoded into it.
Grid initial_grid();

struct DecodeResult {
  std::size_t cursor;      // 1024 when the stream filled the maze exactly, beyond it when not
  std::size_t bytes_read;  // opcodes read, 1 to 992
  bool clean() const { return cursor == kGridCells; }
};

// Writes a row run of `count` cells of `value` from the cursor on, across row ends; gives
// cursor + count. Cells past 1023 are not written.
std::size_t fill_row_run(std::size_t cursor, level::TileCode value, std::uint8_t count, Grid& grid);
// Writes the cell at the cursor and the count - 1 cells straight above it; gives cursor + 1.
// Cells above row 0 or past 1023 are not written.
std::size_t fill_column_run(std::size_t cursor, level::TileCode value, std::uint8_t count,
                            Grid& grid);

// Decodes the stream that starts at image[stream_offset] into the grid, which the caller has
// set with initial_grid(), until the cursor reaches 1024 or more; no byte after that opcode is
// read. Every byte is an opcode, so there is no error: a stream that overshoots gives a cursor
// beyond 1024 and its cells all the same. Uses only header bytes 7 to 10 (the pattern table,
// whose entry 1 also gives the first last tile).
DecodeResult decode_maze_stream(std::span<const std::uint8_t> image, std::size_t stream_offset,
                                const level::LevelHeader& header, Grid& grid);

// "Maze not badly mauled.\n" or "Maze probably garbled.\n".
std::string_view verdict_line(const DecodeResult& result);

}  // namespace rom
