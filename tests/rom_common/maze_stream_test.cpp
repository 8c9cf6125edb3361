/*
 * Checks the decoder that turns a stream of one-byte opcodes into a grid of 1024 tiles, 32 to a
 * row. Decoding starts at cell 32, the first of row 1, and goes on until the cursor reaches 1024;
 * some opcodes take their tile and shape from the four pattern bytes of the level header. Most
 * tests use isolate, which brings the cursor to a chosen cell, runs a few opcodes and fills the
 * rest, and then compare each cell. Guard bands around the grid reveal stray writes. Others cover
 * the verdict, reading past the image, random streams and the two run fillers.
 */
#include "rom_common/maze_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <vector>

#include "tests/support/console_texts.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Cells = std::map<std::size_t, std::uint8_t>;

constexpr std::uint8_t kBackground = 62;   // the literal that fills every cell a case does not name
constexpr std::uint8_t kUnwritten = 0xEE;  // no opcode can write it: shows untouched cells
// Larger than any tile code, so a stray tile cannot pass for an untouched guard.
constexpr std::uint8_t kGuard = 0xA5;

// The four entries go to header bytes 7 to 10. The top two bits of an entry are its shape and the
// low six its tile: 0x47 is shape 1, tile 7. The seven bytes before them all differ, from 0x00 to
// 0x66, so a table read from the wrong place gives other tiles.
level::LevelHeader header_with_patterns(std::uint8_t e0, std::uint8_t e1, std::uint8_t e2,
                                        std::uint8_t e3) {
  level::LevelHeader header;
  for (std::size_t i = 0; i < 7; ++i) {
    header.bytes[i] = static_cast<std::uint8_t>(0x11 * i);
  }
  header.bytes[7] = e0;
  header.bytes[8] = e1;
  header.bytes[9] = e2;
  header.bytes[10] = e3;
  return header;
}

// A grid between two guard bands, so a write outside it shows.
struct Guarded {
  // The bands must stay declared on either side of the grid, since members are laid out in that
  // order. Each is two rows wide; a write landing farther away goes unnoticed.
  std::array<std::uint8_t, 64> before;
  rom::Grid grid;
  std::array<std::uint8_t, 64> after;

  explicit Guarded(const rom::Grid& start) : grid(start) {
    before.fill(kGuard);
    after.fill(kGuard);
  }
  bool guards_intact() const {
    for (std::size_t i = 0; i < before.size(); ++i) {
      if (before[i] != kGuard || after[i] != kGuard) {
        return false;
      }
    }
    return true;
  }
};

// Unlike rom::initial_grid, this holds no valid tile, so a cell the decoder skipped cannot look
// decoded.
rom::Grid unwritten_grid() {
  rom::Grid grid;
  grid.fill(kUnwritten);
  return grid;
}

// stream_size is kept so that a test can require the decoder to have read every byte.
struct Trace {
  rom::DecodeResult result;
  std::size_t stream_size;
  rom::Grid grid;
};

// Decodes `ops` with the cursor at `start`: literals of kBackground lead up to it; after the ops
// a repeat (0x80) writes one cell of the last tile at `end`, the cursor the ops should leave,
// and literals fill the rest, so a wrong cursor misses 1024 or the byte count.
Trace isolate(const level::LevelHeader& header, std::size_t start, const Bytes& ops,
              std::size_t end) {
  // One allocation for the whole stream: GCC 12 at -O3 warns falsely of an insert that grows it.
  Bytes stream;
  // `start` must be at least 32 and `end` at most 1023, or these unsigned sums wrap. With start
  // 100, one opcode and end 101 the stream is 68 literals, the opcode, the repeat and 922
  // literals: 992 bytes.
  stream.reserve(start - rom::kFirstLevelCell + ops.size() + rom::kGridCells - end);
  stream.assign(start - rom::kFirstLevelCell, kBackground);
  stream.insert(stream.end(), ops.begin(), ops.end());
  stream.push_back(0x80);
  stream.insert(stream.end(), rom::kGridCells - end - 1, kBackground);
  Guarded g(unwritten_grid());
  rom::DecodeResult result = rom::decode_maze_stream(stream, 0, header, g.grid);
  EXPECT_TRUE(g.guards_intact());
  return {result, stream.size(), g.grid};
}

// Every cell: the expected value where named, otherwise background (rows 1 to 31) or
// untouched (row 0).
void expect_cells(const rom::Grid& grid, const Cells& written) {
  // Named cells are looked up first, so a case can expect writes in row 0, where a column run may
  // end. A failed ASSERT leaves this helper only; the calling test goes on.
  for (std::size_t cell = 0; cell < rom::kGridCells; ++cell) {
    auto it = written.find(cell);
    std::uint8_t want = it != written.end()           ? it->second
                        : cell < rom::kFirstLevelCell ? kUnwritten
                                                      : kBackground;
    ASSERT_EQ(grid[cell], want) << "cell " << cell;
  }
}

// Adds the run to the cells passed in: run_of(100, 3, 0, {{103, 7}}) is floor in 100 to 102 and
// tile 7 in 103. Where both name a cell, the run wins.
Cells run_of(std::size_t first, std::size_t count, std::uint8_t value, Cells cells = {}) {
  for (std::size_t i = 0; i < count; ++i) {
    cells[first + i] = value;
  }
  return cells;
}

// Entry 0 shape 0 tile 5, entry 1 shape 1 tile 7, entry 2 shape 2 tile 9, entry 3 shape 3 tile 11.
const level::LevelHeader kShapes = header_with_patterns(0x05, 0x47, 0x89, 0xCB);

struct OpcodeCase {
  const char* name;
  std::size_t start;
  Bytes ops;
  Cells written;  // besides the repeat at `end`
  std::size_t end;
  // What a repeat would write after the ops. Wall and floor opcodes do not change it, so their
  // cases expect the background that led up to them.
  std::uint8_t last_tile;
};

// In 0x40 to 0x7F, bits 5 and 4 choose the pattern entry and the low four bits are k - 1; kShapes
// gives entry n shape n. So 0x52 takes entry 1 with k = 3: three floors, then tile 7. In shape 0,
// bit 0 also picks the direction: 0x4E is a row of 15, 0x43 a column of 4. A column climbs 32
// cells at a time, 100, 68, 36, 4, yet moves the cursor by just one.
TEST(DecodeMazeStream, EachOpcodeClassAndShape) {
  const OpcodeCase cases[] = {
      {"literal 33", 100, {0x21}, {{100, 33}}, 101, 33},
      {"literal 0", 100, {0x00}, {{100, 0}}, 101, 0},
      {"literal 63", 100, {0x3F}, {{100, 63}}, 101, 63},
      {"shape 0 row k=1", 100, {0x40}, {{100, 5}}, 101, 5},
      {"shape 0 row k=15", 100, {0x4E}, run_of(100, 15, 5), 115, 5},
      {"shape 0 column k=2", 100, {0x41}, {{100, 5}, {68, 5}}, 101, 5},
      {"shape 0 column k=4", 100, {0x43}, {{100, 5}, {68, 5}, {36, 5}, {4, 5}}, 101, 5},
      {"shape 1 k=3", 100, {0x52}, run_of(100, 3, 0, {{103, 7}}), 104, 7},
      {"shape 1 bit 0 set", 100, {0x53}, run_of(100, 4, 0, {{104, 7}}), 105, 7},
      {"shape 2 k=2", 100, {0x61}, {{100, 9}, {101, 0}, {102, 0}}, 103, 9},
      {"shape 2 bit 0 clear", 100, {0x60}, {{100, 9}, {101, 0}}, 102, 9},
      {"shape 3 k=1", 100, {0x70}, {{100, 2}, {101, 11}}, 102, 11},
      {"shape 3 k=16", 100, {0x7F}, run_of(100, 16, 2, {{116, 11}}), 117, 11},
      {"repeat k=1", 99, {0x21, 0x80}, {{99, 33}, {100, 33}}, 101, 33},
      {"repeat k=32", 99, {0x21, 0x9F}, run_of(99, 33, 33), 132, 33},
      {"wall row k=1", 100, {0xA0}, {{100, 2}}, 101, kBackground},
      {"wall row k=16", 100, {0xAF}, run_of(100, 16, 2), 116, kBackground},
      {"wall column k=1", 100, {0xB0}, {{100, 2}}, 101, kBackground},
      {"wall column k=3", 100, {0xB2}, {{100, 2}, {68, 2}, {36, 2}}, 101, kBackground},
      {"floor row k=1", 100, {0xC0}, {{100, 0}}, 101, kBackground},
      {"floor row k=32", 100, {0xDF}, run_of(100, 32, 0), 132, kBackground},
      {"floor row and wall k=1", 100, {0xE0}, {{100, 0}, {101, 2}}, 102, kBackground},
      {"floor row and wall k=32", 100, {0xFF}, run_of(100, 32, 0, {{132, 2}}), 133, kBackground},
      {"row run from column 30 goes on in the next row",
       62,
       {0xC3},
       run_of(62, 4, 0),
       66,
       kBackground},
      {"wall column from row 1 reaches row 0", 40, {0xB1}, {{40, 2}, {8, 2}}, 41, kBackground},
      {"wall column above row 0 is dropped", 40, {0xBF}, {{40, 2}, {8, 2}}, 41, kBackground},
      {"shape 0 column above row 0 is dropped",
       100,
       {0x4F},
       {{100, 5}, {68, 5}, {36, 5}, {4, 5}},
       101,
       5},
      {"shape 1 then repeat repeats its tile",
       100,
       {0x50, 0x81},
       {{100, 0}, {101, 7}, {102, 7}, {103, 7}},
       104,
       7},
  };
  for (const OpcodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Trace t = isolate(kShapes, c.start, c.ops, c.end);
    EXPECT_EQ(t.result.cursor, rom::kGridCells);
    EXPECT_EQ(t.result.bytes_read, t.stream_size);
    Cells written = c.written;
    // The repeat that isolate appends writes the last tile at `end`, so the case need not list it.
    written[c.end] = c.last_tile;
    expect_cells(t.grid, written);
  }
}

TEST(DecodeMazeStream, WorkedExampleStepByStep) {
  const level::LevelHeader header = header_with_patterns(0x45, 0x43, 0x83, 0x07);
  struct Step {
    std::uint8_t opcode;
    std::size_t cursor_after;
    std::uint8_t last_tile_after;
  };
  // Last tile "unchanged" is the background literal that leads up to cell 200.
  const Step steps[] = {
      {0xB3, 201, kBackground}, {0x5A, 213, 3},  {0x21, 214, 33}, {0x81, 216, 33}, {0xA1, 218, 33},
      {0xC1, 220, 33},          {0xE0, 222, 33}, {0x71, 223, 7},  {0x70, 224, 7},
  };
  // Grows by one opcode each pass, and each prefix is decoded afresh, so the first size that fails
  // names the step that went wrong.
  Bytes ops;
  for (const Step& step : steps) {
    ops.push_back(step.opcode);
    SCOPED_TRACE(ops.size());
    Trace t = isolate(header, 200, ops, step.cursor_after);
    EXPECT_EQ(t.result.cursor, rom::kGridCells);
    EXPECT_EQ(t.result.bytes_read, t.stream_size);
    // The decoder does not return its last tile; the appended repeat has written it to this cell,
    // where it can be read.
    EXPECT_EQ(t.grid[step.cursor_after], step.last_tile_after);
  }

  Cells written = {{200, 2}, {168, 2}, {136, 2}, {104, 2}};
  written = run_of(201, 11, 0, written);
  // 0x5A takes entry 1, 0x43, which is shape 1 with tile 3: eleven floors from 201, then the tile
  // here.
  written[212] = 3;
  written[213] = 33;
  written[214] = written[215] = 33;
  written[216] = written[217] = 2;
  written[218] = written[219] = 0;
  written[220] = 0;
  written[221] = 2;
  // 0x71 takes entry 3, 0x07, which is shape 0 with tile 7. Its bit 0 is set, so the two cells
  // form a column, 222 and 190, and the cursor moves only to 223.
  written[222] = written[190] = 7;
  written[223] = 7;
  written[224] = 7;  // the trailing repeat
  expect_cells(isolate(header, 200, ops, 224).grid, written);
}

TEST(DecodeMazeStream, LiteralStreamFillsTheMazeExactly) {
  Bytes stream(level::kCellCount);
  for (std::size_t i = 0; i < stream.size(); ++i) {
    // Stays below 0x40, so each byte is a literal for one cell, and the 992 bytes use every tile
    // code.
    stream[i] = static_cast<std::uint8_t>(i * 7 % 64);
  }
  stream.push_back(0x21);  // never read
  // Literals do not consult the pattern table, so three quite different tables must give the same
  // grid.
  for (const auto& header :
       {header_with_patterns(0, 0, 0, 0), kShapes, header_with_patterns(0xFF, 0xFF, 0xFF, 0xFF)}) {
    rom::Grid grid = rom::initial_grid();
    rom::DecodeResult result = rom::decode_maze_stream(stream, 0, header, grid);
    EXPECT_EQ(result.cursor, rom::kGridCells);
    EXPECT_EQ(result.bytes_read, level::kCellCount);
    EXPECT_EQ(rom::verdict_line(result), test_support::chip_dig_text::kClean);
    // The stream has no column runs, so row 0 keeps the walls of the initial grid.
    for (std::size_t cell = 0; cell < rom::kFirstLevelCell; ++cell) {
      ASSERT_EQ(grid[cell], 2);
    }
    for (std::size_t i = 0; i < level::kCellCount; ++i) {
      ASSERT_EQ(grid[rom::kFirstLevelCell + i], stream[i]) << i;
    }
  }
}

TEST(DecodeMazeStream, FirstRepeatUsesTheTileOfPatternEntry1) {
  Bytes stream{0x80};
  stream.insert(stream.end(), level::kCellCount - 1, 0x00);
  rom::Grid grid = rom::initial_grid();
  // With no tile written yet, the repeat takes the low six bits of the second entry: 0xD5 gives
  // 0x15, its shape bits dropped. The other entries hold tile 63, so using the wrong one shows.
  rom::decode_maze_stream(stream, 0, header_with_patterns(0x3F, 0xD5, 0x3F, 0x3F), grid);
  EXPECT_EQ(grid[32], 0x15);
  EXPECT_EQ(grid[33], 0);
}

// The table goes where the decoder reads it, and the level's own settings stay as they were.
TEST(SetPatternTable, WritesHeaderBytes7To10Only) {
  level::LevelHeader header = header_with_patterns(0, 0, 0, 0);
  rom::set_pattern_table(header, {0x45, 0x43, 0x83, 0x07});
  EXPECT_EQ(header, header_with_patterns(0x45, 0x43, 0x83, 0x07));
}

// A stream is clean only when its last opcode stops exactly at 1024. From 1020, a repeat of 4
// does, a repeat of 5 ends at 1025, and the 33 cells of 0xFF end at 1053.
TEST(DecodeMazeStream, VerdictAtTheLastCells) {
  struct Case {
    std::uint8_t last_opcode;
    std::size_t cursor;
    std::string verdict;
  };
  const Case cases[] = {
      {0x83, 1024, test_support::chip_dig_text::kClean},
      {0x84, 1025, test_support::chip_dig_text::kGarbled},
      {0xFF, 1053, test_support::chip_dig_text::kGarbled},
  };
  for (const Case& c : cases) {
    Bytes stream(1020 - rom::kFirstLevelCell, 0x01);  // cursor to 1020
    stream.push_back(c.last_opcode);
    stream.push_back(0x21);  // must not be read
    Guarded g(rom::initial_grid());
    rom::DecodeResult result = rom::decode_maze_stream(stream, 0, kShapes, g.grid);
    EXPECT_EQ(result.cursor, c.cursor);
    EXPECT_EQ(result.bytes_read, stream.size() - 1);
    EXPECT_EQ(result.clean(), c.cursor == 1024);
    EXPECT_EQ(rom::verdict_line(result), c.verdict);
    EXPECT_TRUE(g.guards_intact());
    EXPECT_EQ(g.grid[1019], 1);
    // 0xFF gets only the first four of its 32 floors into the grid and its wall is dropped; the
    // repeats write the literal 1 again.
    EXPECT_EQ(g.grid[1023], c.last_opcode == 0xFF ? 0 : 1);
  }
}

// 0xFF, floor row and wall of 32 + 1 cells, is what every byte past the end reads as.
void expect_past_end_cells(const rom::Grid& grid, std::size_t from) {
  // Each 0xFF covers 33 cells, so a wall stands at every 33rd cell counted from `from`, whatever
  // the row.
  for (std::size_t cell = from; cell < rom::kGridCells; ++cell) {
    ASSERT_EQ(grid[cell], (cell - from) % 33 == 32 ? 2 : 0) << "cell " << cell;
  }
}

TEST(DecodeMazeStream, BytesPastTheImageReadAsFF) {
  const Bytes image{0x00, 0x00, 0x21, 0x22, 0x23};  // stream starts at offset 2
  Guarded g(rom::initial_grid());
  rom::DecodeResult result = rom::decode_maze_stream(image, 2, kShapes, g.grid);
  EXPECT_EQ(g.grid[32], 0x21);
  EXPECT_EQ(g.grid[34], 0x23);
  expect_past_end_cells(g.grid, 35);
  EXPECT_EQ(result.cursor, 35 + 30 * 33);  // the 30th wall, cell 1024, is dropped
  // Three literals and 30 reads past the end, which count too. After 29 of those the cursor is at
  // 992, so one more is needed.
  EXPECT_EQ(result.bytes_read, 33u);
  EXPECT_EQ(rom::verdict_line(result), test_support::chip_dig_text::kGarbled);
  EXPECT_TRUE(g.guards_intact());
}

TEST(DecodeMazeStream, StreamStartingBeyondTheImageIsAllFF) {
  const Bytes image(16, 0x21);
  // The largest offset is the sharp case: adding 1 to it wraps to 0, so a bounds check made on the
  // sum would find the image's 0x21 bytes again.
  for (std::size_t offset : {std::size_t{16}, std::size_t{17}, std::size_t{0x8000},
                             std::numeric_limits<std::size_t>::max()}) {
    SCOPED_TRACE(offset);
    Guarded g(rom::initial_grid());
    rom::DecodeResult result = rom::decode_maze_stream(image, offset, kShapes, g.grid);
    expect_past_end_cells(g.grid, 32);
    // After 30 opcodes the cursor is at 1022, still inside the grid, so a 31st is read and ends at
    // 1055.
    EXPECT_EQ(result.cursor, 32 + 31 * 33);
    EXPECT_EQ(result.bytes_read, 31u);
    EXPECT_TRUE(g.guards_intact());
  }
}

// The engine's seed is fixed, so a failing run comes up again with the same library.
TEST(DecodeMazeStream, AnyStreamGivesOnlyTileCodesAndStaysInTheGrid) {
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int run = 0; run < 2000; ++run) {
    // Longer than any stream can need: each opcode moves the cursor at least one cell, so at most
    // 992 bytes are read and the end of the image is not reached.
    Bytes image(1100);
    for (auto& b : image) {
      b = static_cast<std::uint8_t>(byte(random));
    }
    level::LevelHeader header;
    for (auto& b : header.bytes) {
      b = static_cast<std::uint8_t>(byte(random));
    }
    Guarded g(rom::initial_grid());
    rom::DecodeResult result = rom::decode_maze_stream(image, 0, header, g.grid);
    ASSERT_GE(result.cursor, rom::kGridCells);
    ASSERT_LE(result.cursor, rom::kGridCells - 1 + 33);  // one opcode moves at most 33 cells
    ASSERT_LE(result.bytes_read, level::kCellCount);
    ASSERT_TRUE(g.guards_intact());
    for (std::size_t cell = 0; cell < rom::kGridCells; ++cell) {
      ASSERT_LE(g.grid[cell], level::kMaxTileCode) << "run " << run << " cell " << cell;
    }
  }
}

// The returned cursor counts the dropped cells as well: 255 from 1000 writes 24 cells and returns
// 1255. That overshoot is how the decoder's result shows a garbled stream.
TEST(FillRun, RowRunStopsAtTheGridEnd) {
  struct Case {
    std::size_t cursor;
    std::uint8_t count;
    std::size_t first_written, written;
  };
  const Case cases[] = {
      {1000, 255, 1000, 24}, {1023, 1, 1023, 1}, {1024, 5, 0, 0}, {500, 0, 0, 0}, {0, 40, 0, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cursor);
    Guarded g(unwritten_grid());
    EXPECT_EQ(rom::fill_row_run(c.cursor, 9, c.count, g.grid), c.cursor + c.count);
    for (std::size_t cell = 0; cell < rom::kGridCells; ++cell) {
      bool in_run = cell >= c.first_written && cell < c.first_written + c.written;
      ASSERT_EQ(g.grid[cell], in_run ? 9 : kUnwritten) << cell;
    }
    EXPECT_TRUE(g.guards_intact());
  }
}

TEST(FillRun, ColumnRunStopsAtRow0) {
  struct Case {
    std::size_t cursor;
    std::uint8_t count;
    std::vector<std::size_t> written;
  };
  std::vector<std::size_t> whole_column;
  for (std::size_t cell = 1023; cell > 0; cell -= 32) {
    whole_column.push_back(cell);
    // Stops at 31, in row 0, before the subtraction can wrap the unsigned index. The list is then
    // 1023, 991 and so on, 32 cells in all.
    if (cell < 32) {
      break;
    }
  }
  const Case cases[] = {
      {1023, 255, whole_column}, {40, 2, {40, 8}}, {40, 3, {40, 8}}, {0, 16, {0}}, {33, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cursor);
    Guarded g(unwritten_grid());
    // The cursor moves one cell on whatever the count, even for a count of 0 that writes nothing.
    EXPECT_EQ(rom::fill_column_run(c.cursor, 9, c.count, g.grid), c.cursor + 1);
    Cells want;
    for (std::size_t cell : c.written) {
      want[cell] = 9;
    }
    for (std::size_t cell = 0; cell < rom::kGridCells; ++cell) {
      ASSERT_EQ(g.grid[cell], want.count(cell) ? 9 : kUnwritten) << cell;
    }
    EXPECT_TRUE(g.guards_intact());
  }
}

// Decoding starts at cell 32, so these walls remain above the maze unless a column run climbs into
// row 0.
TEST(InitialGrid, Row0WallRestFloor) {
  rom::Grid grid = rom::initial_grid();
  for (std::size_t cell = 0; cell < rom::kGridCells; ++cell) {
    ASSERT_EQ(grid[cell], cell < 32 ? level::kWall : level::kFloor) << cell;
  }
}

}  // namespace
