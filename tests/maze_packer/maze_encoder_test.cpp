#include "maze_packer/maze_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "rom_common/maze_stream.h"
#include "tests/support/console_texts.h"

namespace packer {
namespace {

using rom::DecodeResult;
using rom::Grid;
using rom::kFirstLevelCell;
using rom::kGridCells;

using level::Cells;
using level::kFloor;
using level::kWall;
using level::TileCode;

constexpr TileCode kDoor = 14;
constexpr TileCode kGhost = 18;
constexpr TileCode kGenerator = 30;
constexpr TileCode kTreasure = 46;
constexpr TileCode kFood = 50;
constexpr TileCode kMarker = 61;  // a code no maze here uses, to mark the top wall

Cells filled_with(TileCode t) {
  Cells cells;
  cells.fill(t);
  return cells;
}

// Cell of level row r (1 to 31), column c.
TileCode& at(Cells& cells, int r, int c) {
  return cells[static_cast<std::size_t>((r - 1) * 32 + c)];
}

struct Decoded {
  DecodeResult result;
  Grid grid;
};

// Decodes the stream as the extractor does, but with row 0 set to a marker, so that a column
// run that reaches row 0 or above shows.
Decoded decode(const EncodedMaze& maze) {
  level::LevelHeader header;
  std::copy(maze.patterns.begin(), maze.patterns.end(), header.bytes.begin() + 7);
  Grid grid = rom::initial_grid();
  std::fill(grid.begin(), grid.begin() + kFirstLevelCell, kMarker);
  DecodeResult result = rom::decode_maze_stream(maze.stream, 0, header, grid);
  return {result, grid};
}

// The contract: the stream decodes with its table to exactly the cells, filling the grid to
// exactly its end, read to its last byte and no further, never longer than the literal stream,
// and leaving the top wall alone.
void expect_round_trip(const Cells& cells, const EncodedMaze& maze) {
  Decoded decoded = decode(maze);
  EXPECT_EQ(decoded.result.cursor, kGridCells);
  EXPECT_EQ(rom::verdict_line(decoded.result), test_support::chip_dig_text::kClean);
  EXPECT_EQ(decoded.result.bytes_read, maze.stream.size());
  EXPECT_LE(maze.stream.size(), cells.size());
  EXPECT_TRUE(std::equal(cells.begin(), cells.end(), decoded.grid.begin() + kFirstLevelCell))
      << "first wrong cell: "
      << std::mismatch(cells.begin(), cells.end(), decoded.grid.begin() + kFirstLevelCell).first -
             cells.begin();
  EXPECT_TRUE(std::all_of(decoded.grid.begin(), decoded.grid.begin() + kFirstLevelCell,
                          [](TileCode t) { return t == kMarker; }))
      << "a column run reached the top wall";
}

// Mazes of many kinds, each from a seed.
struct MazeKind {
  std::string name;
  std::function<Cells(std::mt19937&)> make;
  // Shorter than the literal stream. The encoder falls back on the literal stream should its
  // own stream ever fail its own check, so this is where such a failure shows.
  bool compressible = true;
};

Cells noise(std::mt19937& rng) {
  Cells cells;
  for (auto& cell : cells) {
    cell = static_cast<TileCode>(rng() % 64);
  }
  return cells;
}

// Solid wall with corridors cut across and down it.
Cells corridors(std::mt19937& rng) {
  Cells cells = filled_with(kWall);
  for (int i = 0; i < 14; ++i) {
    int r = 1 + static_cast<int>(rng() % 31), c = static_cast<int>(rng() % 32);
    int length = 3 + static_cast<int>(rng() % 20);
    bool across = rng() % 2 == 0;
    for (int k = 0; k < length; ++k) {
      int rr = across ? r : r + k, cc = across ? c + k : c;
      if (rr <= 31 && cc < 32) {
        at(cells, rr, cc) = rng() % 25 == 0 ? kGhost : kFloor;
      }
    }
  }
  return cells;
}

// Walled rooms with doors, monsters and treasure inside.
Cells rooms(std::mt19937& rng) {
  Cells cells = filled_with(kFloor);
  for (int i = 0; i < 6; ++i) {
    int r0 = 1 + static_cast<int>(rng() % 24), c0 = static_cast<int>(rng() % 24);
    int r1 = r0 + 3 + static_cast<int>(rng() % 6), c1 = c0 + 3 + static_cast<int>(rng() % 8);
    for (int r = r0; r <= std::min(r1, 31); ++r) {
      for (int c = c0; c <= std::min(c1, 31); ++c) {
        bool edge = r == r0 || r == r1 || c == c0 || c == c1;
        at(cells, r, c) = edge ? kWall : kFloor;
      }
    }
    at(cells, std::min(r1, 31), (c0 + c1) / 2 % 32) = kDoor;
  }
  for (int i = 0; i < 30; ++i) {
    TileCode things[] = {kGhost, kTreasure, kFood, kGenerator};
    cells[rng() % cells.size()] = things[rng() % 4];
  }
  return cells;
}

// Floor crossed by wall columns of any height, which column runs can write.
Cells wall_columns(std::mt19937& rng) {
  Cells cells = filled_with(kFloor);
  for (int c = static_cast<int>(rng() % 4); c < 32; c += 2 + static_cast<int>(rng() % 4)) {
    int top = 1 + static_cast<int>(rng() % 8);
    int bottom = top + static_cast<int>(rng() % (32 - top));
    for (int r = top; r <= bottom; ++r) {
      at(cells, r, c) = kWall;
    }
  }
  for (int i = 0; i < 10; ++i) {
    cells[rng() % cells.size()] = kGhost;
  }
  return cells;
}

// Rows and columns of one item, for repeats and shape-0 patterns (row and column runs).
Cells repeated_items(std::mt19937& rng) {
  Cells cells = filled_with(kFloor);
  for (int i = 0; i < 8; ++i) {
    int r = 1 + static_cast<int>(rng() % 31), c = static_cast<int>(rng() % 16);
    int length = 2 + static_cast<int>(rng() % 15);
    for (int k = 0; k < length; ++k) {
      at(cells, r, c + k) = kTreasure;
    }
  }
  for (int i = 0; i < 6; ++i) {
    int r = 1 + static_cast<int>(rng() % 20), c = static_cast<int>(rng() % 32);
    int height = 2 + static_cast<int>(rng() % 11);
    for (int k = 0; k < height && r + k <= 31; ++k) {
      at(cells, r + k, c) = kFood;
    }
  }
  return cells;
}

// A maze like a game's: a border, inner walls, and things scattered on the floor.
Cells furnished(std::mt19937& rng) {
  Cells cells = filled_with(kFloor);
  for (int r = 1; r <= 31; ++r) {
    for (int c = 0; c < 32; ++c) {
      if (r == 1 || r == 31 || c == 0 || c == 31 || (c % 8 == 4 && r % 10 != 5)) {
        at(cells, r, c) = kWall;
      }
    }
  }
  for (int i = 0; i < 40; ++i) {
    auto& cell = cells[rng() % cells.size()];
    if (cell == kFloor) {
      cell = static_cast<TileCode>(18 + rng() % 36);
    }
  }
  return cells;
}

Cells checkerboard(std::mt19937& rng) {
  const int size = 1 + static_cast<int>(rng() % 3);
  const TileCode other = rng() % 2 == 0 ? kWall : kTreasure;
  Cells cells;
  for (std::size_t k = 0; k < cells.size(); ++k) {
    int r = static_cast<int>(k / 32), c = static_cast<int>(k % 32);
    cells[k] = (r / size + c / size) % 2 == 0 ? kFloor : other;
  }
  return cells;
}

Cells all_floor(std::mt19937&) {
  return filled_with(kFloor);
}
Cells all_wall(std::mt19937&) {
  return filled_with(kWall);
}

// One cell unlike the rest at either end of the maze.
Cells odd_first_cell(std::mt19937& rng) {
  Cells cells = filled_with(rng() % 2 == 0 ? kFloor : kWall);
  cells.front() = static_cast<TileCode>(rng() % 64);
  return cells;
}
Cells odd_last_cell(std::mt19937& rng) {
  Cells cells = filled_with(rng() % 2 == 0 ? kFloor : kWall);
  cells.back() = static_cast<TileCode>(rng() % 64);
  return cells;
}

const std::vector<MazeKind>& maze_kinds() {
  static const std::vector<MazeKind> kinds = {
      {"noise", noise, false},
      {"corridors", corridors},
      {"rooms", rooms},
      {"wall_columns", wall_columns},
      {"repeated_items", repeated_items},
      {"furnished", furnished},
      {"checkerboard", checkerboard},
      {"all_floor", all_floor},
      {"all_wall", all_wall},
      {"odd_first_cell", odd_first_cell},
      {"odd_last_cell", odd_last_cell},
  };
  return kinds;
}

constexpr unsigned kSeedsPerKind = 12;

struct MazeCase {
  std::size_t kind;
  unsigned seed;
};

std::vector<MazeCase> all_cases() {
  std::vector<MazeCase> cases;
  for (std::size_t k = 0; k < maze_kinds().size(); ++k) {
    for (unsigned seed = 0; seed < kSeedsPerKind; ++seed) {
      cases.push_back({k, seed});
    }
  }
  return cases;
}

void PrintTo(const MazeCase& c, std::ostream* os) {
  *os << maze_kinds()[c.kind].name << " seed " << c.seed;
}

Cells make(const MazeCase& c) {
  std::mt19937 rng(1000 * static_cast<unsigned>(c.kind) + c.seed);
  return maze_kinds()[c.kind].make(rng);
}

class EncoderRoundTrip : public testing::TestWithParam<MazeCase> {};

TEST_P(EncoderRoundTrip, DecodesToTheSameCells) {
  Cells cells = make(GetParam());
  EncodeResult encoded = encode_maze_stream(cells);
  ASSERT_TRUE(encoded.ok());
  expect_round_trip(cells, encoded.value());
  if (maze_kinds()[GetParam().kind].compressible) {
    EXPECT_LT(encoded.value().stream.size(), cells.size());
  }
}

// Any table gives a correct stream, however badly it fits: shape-0 entries of the maze's own
// tiles, entries whose tile is the run's own value (floors then floor, walls then wall), and
// random ones. The table comes back as given, slot 1 included.
TEST_P(EncoderRoundTrip, DecodesToTheSameCellsWithAGivenTable) {
  Cells cells = make(GetParam());
  std::mt19937 rng(GetParam().seed);
  const std::vector<PatternTable> tables = {
      {0x00, 0x02, 0x00, 0x02},
      {0x40, 0xC2, 0x82, 0x00},
      {kTreasure, kFood, static_cast<std::uint8_t>(0x40 | kGhost),
       static_cast<std::uint8_t>(0xC0 | kDoor)},
      {static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
       static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng())},
  };
  for (const PatternTable& table : tables) {
    SCOPED_TRACE(testing::Message() << "table " << std::hex << int{table[0]} << " " << int{table[1]}
                                    << " " << int{table[2]} << " " << int{table[3]});
    EncodeResult encoded = encode_maze_stream(cells, table);
    ASSERT_TRUE(encoded.ok());
    EXPECT_EQ(encoded.value().patterns, table);
    expect_round_trip(cells, encoded.value());
    if (maze_kinds()[GetParam().kind].compressible) {
      EXPECT_LT(encoded.value().stream.size(), cells.size());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Mazes, EncoderRoundTrip, testing::ValuesIn(all_cases()),
                         [](const testing::TestParamInfo<MazeCase>& info) {
                           return maze_kinds()[info.param.kind].name + "_" +
                                  std::to_string(info.param.seed);
                         });

// A cell above 63 would read as a run opcode: refused, naming the first such cell.
struct BadCellCase {
  std::size_t cell;
  std::uint8_t value;
  std::string message;
};

void PrintTo(const BadCellCase& c, std::ostream* os) {
  *os << "cell " << c.cell << " = " << int{c.value};
}

class EncoderRefuses : public testing::TestWithParam<BadCellCase> {};

TEST_P(EncoderRefuses, ACellAbove63) {
  Cells cells = filled_with(kFloor);
  cells[GetParam().cell] = GetParam().value;
  if (GetParam().cell != cells.size() - 1) {
    cells.back() = 200;  // a later bad cell, which is not the one named
  }
  for (const EncodeResult& result :
       {encode_maze_stream(cells), encode_maze_stream(cells, {0, 0, 0, 0})}) {
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().cell, GetParam().cell);
    EXPECT_EQ(result.error().value, GetParam().value);
    EXPECT_EQ(result.error().message(), GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cells, EncoderRefuses,
    testing::Values(
        BadCellCase{0, 64,
                    "cell 0 (row 1, column 0) holds 64; a maze cell must be a tile code from 0 "
                    "to 63"},
        BadCellCase{40, 255,
                    "cell 40 (row 2, column 8) holds 255; a maze cell must be a tile code from "
                    "0 to 63"},
        BadCellCase{991, 128,
                    "cell 991 (row 31, column 31) holds 128; a maze cell must be a tile code "
                    "from 0 to 63"}),
    [](const testing::TestParamInfo<BadCellCase>& info) {
      return "cell_" + std::to_string(info.param.cell);
    });

TEST(EncoderRefuses, NothingAt63) {
  EXPECT_TRUE(encode_maze_stream(filled_with(level::kMaxTileCode)).ok());
}

// How short the streams are. No opcode writes more than 32 floors or 32 walls in a row, so a
// maze of one of them takes at least 31 opcodes; the encoder reaches that, the walls by
// repeating the wall that pattern entry 1 gives as the first last tile.
TEST(EncoderLength, OneValueMazesTakeTheFewestOpcodesPossible) {
  for (TileCode t : {kFloor, kWall}) {
    EncodeResult encoded = encode_maze_stream(filled_with(t));
    ASSERT_TRUE(encoded.ok());
    EXPECT_EQ(encoded.value().stream.size(), (level::kCellCount + 31) / 32) << int{t};
  }
}

// Floor with k full-height wall columns: wall column runs leave every row to one floor run, so
// the stream needs about one opcode a row, plus two column runs per column (16 + 15 rows) and
// the floor runs they cut. Coded row by row it would need k + 1 opcodes a row.
TEST(EncoderLength, WallColumnsAreWrittenAsColumnRuns) {
  for (int k : {1, 3, 6}) {
    Cells cells = filled_with(kFloor);
    for (int i = 0; i < k; ++i) {
      for (int r = 1; r <= 31; ++r) {
        at(cells, r, 3 + 5 * i) = kWall;
      }
    }
    EncodeResult encoded = encode_maze_stream(cells);
    ASSERT_TRUE(encoded.ok());
    expect_round_trip(cells, encoded.value());
    EXPECT_LE(encoded.value().stream.size(), static_cast<std::size_t>(31 + 4 * k + 2)) << k;
  }
}

// Vertical lines of an item in open floor: a shape-0 entry writes each as one column run, so
// the floor rows around them need not stop at every item.
TEST(EncoderLength, ItemColumnsAreWrittenAsColumnRuns) {
  Cells cells = filled_with(kFloor);
  constexpr int kLines = 6;
  for (int i = 0; i < kLines; ++i) {
    for (int r = 5; r < 21; ++r) {
      at(cells, r, 2 + 5 * i) = kTreasure;
    }
  }
  EncodeResult encoded = encode_maze_stream(cells);
  ASSERT_TRUE(encoded.ok());
  expect_round_trip(cells, encoded.value());
  // Rows of floor, one column run per line and the floor runs it cuts; written cell by cell
  // every one of the 16 rows would take kLines + 1 opcodes.
  EXPECT_LE(encoded.value().stream.size(), static_cast<std::size_t>(31 + 2 * kLines + 2));
}

// Things scattered on floor: a pattern entry of "floors then the thing" (or the thing then
// floors) writes each with the floor before it in one opcode.
TEST(EncoderLength, ScatteredThingsShareAnOpcodeWithTheirFloor) {
  std::mt19937 rng(5);
  Cells cells = filled_with(kFloor);
  std::size_t things = 0;
  for (std::size_t k = 7; k < cells.size(); k += 9 + rng() % 8) {
    cells[k] = rng() % 2 == 0 ? kGhost : kTreasure;
    ++things;
  }
  EncodeResult encoded = encode_maze_stream(cells);
  ASSERT_TRUE(encoded.ok());
  expect_round_trip(cells, encoded.value());
  // Each thing with the 7 to 15 floors before it in one opcode, plus the floors left over
  // after the last one.
  EXPECT_LE(encoded.value().stream.size(), things + 2);
}

// Mazes that look like a game's come to well under a third of the literal stream: the game
// keeps 117 of them in 32 KiB.
TEST(EncoderLength, GameLikeMazesComeToUnderAThird) {
  for (auto kind : {rooms, furnished, wall_columns, repeated_items, corridors}) {
    for (unsigned seed = 0; seed < kSeedsPerKind; ++seed) {
      std::mt19937 rng(seed);
      Cells cells = kind(rng);
      EncodeResult encoded = encode_maze_stream(cells);
      ASSERT_TRUE(encoded.ok());
      EXPECT_LT(encoded.value().stream.size(), level::kCellCount / 3) << "seed " << seed;
    }
  }
}

}  // namespace
}  // namespace packer
