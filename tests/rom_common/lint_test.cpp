/*
 * Checks the warnings rom::lint_level gives for a level file: their kind, place, order and
 * wording. Each table case starts from clean_level, which has no warnings, changes a few cells and
 * perhaps the file size in build, and lists the warnings that must come back and no others. The
 * LintText tests then read the message text itself, including the name it gives each tile. Dragons
 * get the most cases, because a dragon depends on three neighbouring cells as well as its own.
 */
#include "rom_common/lint.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/rom_common/level_bytes.h"

namespace {

using rom::LintKind;
using rom_common_test::Bytes;
using rom_common_test::cell_offset;
using rom_common_test::clean_level;

struct Cell {
  int row;
  int column;
  std::uint8_t value;
};

// Row and column are 0 for a warning about the level as a whole; maze rows start at 1, so the two
// cannot be confused.
struct Want {
  LintKind kind;
  int row;
  int column;
};

struct LintCase {
  std::string name;
  std::vector<Cell> cells;  // set on a clean level
  std::vector<Want> warnings;
  long size_change = 0;  // bytes added to (or cut from) the end of the file
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw bytes
// of the case.
void PrintTo(const LintCase& c, std::ostream* os) {
  *os << c.name;
}

constexpr std::uint8_t kDragon = level::kDragonTile;

// Every tile once from row 20 on, none in a cell that matters to a dragon, but the two that are
// flagged themselves; start and exit stay.
std::vector<Cell> every_tile_but_the_two_flagged() {
  std::vector<Cell> cells;
  int k = 0;
  for (int code = 0; code < level::kTileCount; ++code) {
    if (code == level::kDoNotUseTile || code == level::kDragonTile)
      continue;
    // The place comes from k, the number of tiles set so far, not from the code, so a skipped code
    // leaves no gap: k = 33 goes to row 21, column 1.
    cells.push_back(
        {20 + k / level::kColumns, k % level::kColumns, static_cast<std::uint8_t>(code)});
    ++k;
  }
  return cells;
}

// Expected warnings stand in the order they must arrive: file size before a missing start, start
// before exit, and cells by row, so a bad cell at row 9 precedes the dragon at row 10. A dragon
// needs floor to its right, above it and above right: one at row 31, column 30 needs (31, 31),
// (30, 30) and (30, 31). The names also become test names, so they keep to letters, digits and
// underscores.
const std::vector<LintCase> kCases = {
    {"clean_level", {}, {}},
    {"every_tile_but_the_two_flagged", every_tile_but_the_two_flagged(), {}},
    {"no_start", {{2, 2, level::kFloor}}, {{LintKind::kNoStart, 0, 0}}},
    {"no_exit", {{30, 29, level::kFloor}}, {{LintKind::kNoExit, 0, 0}}},
    {"neither",
     {{2, 2, level::kWall}, {30, 29, level::kWall}},
     {{LintKind::kNoStart, 0, 0}, {LintKind::kNoExit, 0, 0}}},
    {"do_not_use", {{7, 0, level::kDoNotUseTile}}, {{LintKind::kDoNotUse, 7, 0}}},
    {"cells_above_63",
     {{1, 0, 64}, {31, 31, 255}},
     {{LintKind::kNotATile, 1, 0}, {LintKind::kNotATile, 31, 31}}},
    {"dragon_with_its_area", {{10, 4, kDragon}}, {}},
    {"dragon_in_the_corner_of_its_area", {{31, 30, kDragon}}, {}},
    {"dragon_with_wall_right",
     {{10, 4, kDragon}, {10, 5, level::kWall}},
     {{LintKind::kDragonArea, 10, 4}}},
    {"dragon_with_treasure_above",
     {{10, 4, kDragon}, {9, 4, 46}},
     {{LintKind::kDragonArea, 10, 4}}},
    {"dragon_with_a_bad_cell_above_right",
     {{10, 4, kDragon}, {9, 5, 70}},
     {{LintKind::kNotATile, 9, 5}, {LintKind::kDragonArea, 10, 4}}},
    {"dragon_in_the_last_column", {{10, 31, kDragon}}, {{LintKind::kDragonArea, 10, 31}}},
    {"dragon_under_the_top_wall", {{1, 4, kDragon}}, {{LintKind::kDragonArea, 1, 4}}},
    {"two_dragons_sharing_an_area",
     {{10, 4, kDragon}, {10, 5, kDragon}},
     {{LintKind::kDragonArea, 10, 4}}},  // the first stands where the second needs floor
    {"one_byte_short", {}, {{LintKind::kFileSize, 0, 0}}, -1},
    {"empty_file", {}, {{LintKind::kFileSize, 0, 0}}, -1003},
    {"one_byte_long", {}, {{LintKind::kFileSize, 0, 0}}, 1},
    {"long_and_without_start",
     {{2, 2, level::kFloor}},
     {{LintKind::kFileSize, 0, 0}, {LintKind::kNoStart, 0, 0}},
     20},
};

Bytes build(const LintCase& c) {
  Bytes bytes = clean_level();
  // Cells are set while the file has its full size; after a cut their offsets could lie outside
  // it.
  for (const Cell& cell : c.cells)
    bytes[cell_offset(cell.row, cell.column)] = cell.value;
  // Negated before the cast, as the size is unsigned. A cut of 1003 leaves nothing, and a larger
  // one would wrap.
  if (c.size_change < 0)
    bytes.resize(bytes.size() - static_cast<std::size_t>(-c.size_change));
  // The filler 2 is a wall, neither start (15) nor exit (16), so it cannot supply a tile the case
  // lacks.
  if (c.size_change > 0)
    bytes.resize(bytes.size() + static_cast<std::size_t>(c.size_change), 2);
  return bytes;
}

class Lint : public ::testing::TestWithParam<LintCase> {};

TEST_P(Lint, GivesExactlyTheWarningsOfItsFaults) {
  const LintCase& c = GetParam();
  auto warnings = rom::lint_level(build(c));
  ASSERT_EQ(warnings.size(), c.warnings.size());
  for (std::size_t i = 0; i < warnings.size(); ++i) {
    EXPECT_EQ(warnings[i].kind, c.warnings[i].kind) << i << ": " << warnings[i].text;
    EXPECT_EQ(warnings[i].row, c.warnings[i].row) << i;
    EXPECT_EQ(warnings[i].column, c.warnings[i].column) << i;
    if (warnings[i].row != 0) {
      // rfind with position 0 matches only at the front, so this tests for a prefix.
      std::string place = "row " + std::to_string(c.warnings[i].row) + ", column " +
                          std::to_string(c.warnings[i].column) + ": ";
      EXPECT_EQ(warnings[i].text.rfind(place, 0), 0u) << warnings[i].text;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, Lint, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return test.param.name; });

// All three neighbours fail here, yet one warning must name them all: column 32 does not exist, so
// right and above right lie outside, and above is a wall.
TEST(LintText, SaysWhatADragonLacksAndWhere) {
  Bytes bytes = clean_level();
  bytes[cell_offset(10, 31)] = kDragon;
  bytes[cell_offset(9, 31)] = level::kWall;
  auto warnings = rom::lint_level(bytes);
  ASSERT_EQ(warnings.size(), 1u);
  const std::string& text = warnings[0].text;
  EXPECT_NE(text.find("right of it lies outside the maze"), std::string::npos) << text;
  EXPECT_NE(text.find("above it (row 9, column 31) is \"Wall\" (2)"), std::string::npos) << text;
  EXPECT_NE(text.find("above right of it lies outside the maze"), std::string::npos) << text;
}

TEST(LintText, NamesTheMissingTilesAndTheSize) {
  Bytes bytes(1000, level::kFloor);
  auto short_file = rom::lint_level(bytes);
  // This file has no start or exit either, but a short file gets the size warning alone.
  ASSERT_EQ(short_file.size(), 1u);
  EXPECT_EQ(short_file[0].text.rfind("1000 bytes; a level file has 1003", 0), 0u);

  bytes.resize(level::kFileSize, level::kFloor);
  auto empty_maze = rom::lint_level(bytes);
  ASSERT_EQ(empty_maze.size(), 2u);
  EXPECT_EQ(empty_maze[0].text, "no \"Must Have A Start\" (15) tile");
  EXPECT_EQ(empty_maze[1].text, "no \"Must Have An Exit\" (16) tile");
}

// What the warnings call each tile, as the user reads it: a dragon with a wall at its right
// is named in its warning, and so is every other code but floor set above it; the two halves
// of one tile share a name.
TEST(LintText, NamesEveryTileItFindsInTheWay) {
  std::vector<std::string> names(level::kTileCount);
  // Starts at 1 because code 0 is floor, which is never in a dragon's way; names[0] stays empty.
  for (int code = 1; code < level::kTileCount; ++code) {
    SCOPED_TRACE(code);
    Bytes bytes = clean_level();
    bytes[cell_offset(10, 4)] = kDragon;
    bytes[cell_offset(10, 5)] = level::kWall;
    bytes[cell_offset(9, 4)] = static_cast<std::uint8_t>(code);
    // The closing quote and the bracket are part of the search, so code 2 does not match inside
    // (12).
    const std::string after = "\" (" + std::to_string(code) + ")";
    for (const auto& warning : rom::lint_level(bytes)) {
      std::size_t end = warning.text.find(after);
      if (end == std::string::npos || end == 0)
        continue;
      // Searches back from just before the closing quote to the opening one. In "Wall" (2) the
      // quotes are at 0 and 5, which leaves the four letters between; the check for end == 0 above
      // keeps end - 1 from wrapping.
      std::size_t start = warning.text.rfind('"', end - 1);
      if (start != std::string::npos)
        names[static_cast<std::size_t>(code)] = warning.text.substr(start + 1, end - start - 1);
    }
    EXPECT_FALSE(names[static_cast<std::size_t>(code)].empty()) << "no name in the warnings";
  }
  EXPECT_EQ(names[level::kWall], "Wall");
  EXPECT_EQ(names[level::kStartTile], "Must Have A Start");
  EXPECT_EQ(names[level::kExitTile], "Must Have An Exit");
  EXPECT_EQ(names[kDragon], "Put Dragon On Lower Left Of 2x2 Area");
  EXPECT_EQ(names[63], "Field Hub");
  EXPECT_EQ(names[13], names[14]) << "the two halves of one tile";
}

}  // namespace
