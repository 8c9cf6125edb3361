/*
 * Checks stamps as plain data, without a window: taking them from a level, placing them through an
 * edit history, turning them, and writing and reading their text form; the last test covers how
 * the history tells a changed level from a saved one. Helpers build a stamp from written-out rows
 * or a level with a known pattern, and several tests run a table of cases against it. The tests
 * share no level or history, so they may run in any order.
 */
#include "level_editor/core/stamp.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "level_editor/core/edit_history.h"
#include "level_editor/core/tiles.h"

namespace {

using level::GridPoint;
using level::GridRect;
using level::Level;
using level::Stamp;
using level::Turn;

// A stamp drawn as rows of codes.
Stamp drawn(const std::vector<std::vector<int>>& rows) {
  // Needs at least one row, since the first gives the width; the other rows must be as long, or
  // the number of cells no longer matches columns times rows.
  Stamp stamp;
  stamp.rows = static_cast<int>(rows.size());
  stamp.columns = static_cast<int>(rows.front().size());
  stamp.cells.clear();
  for (const auto& row : rows) {
    for (int code : row)
      stamp.cells.push_back(static_cast<level::TileCode>(code));
  }
  return stamp;
}

// Every cell a code of its own place, so any misplaced cell shows.
Level numbered_level() {
  Level l;
  // The codes run from 0 to 52 and then repeat: cell 53, at column 21 of row 1, is 0 again. A step
  // right adds 1 and a step down adds 32, modulo 53, so neighbouring cells differ and a shift by
  // one is noticed.
  for (std::size_t k = 0; k < level::kCellCount; ++k)
    l.cells[k] = static_cast<level::TileCode>(k % 53);
  return l;
}

TEST(Stamp, CaptureTakesTheRectangleBetweenTwoCornersClampedToTheGrid) {
  Level l = numbered_level();
  auto code = [&](int column, int row) { return l.cells[level::cell_index({column, row})]; };
  struct Case {
    const char* what;
    GridPoint a, b;
    int left, top, columns, rows;
  };
  // The expected size counts both corners: columns 2 to 4 are 4 - 2 + 1 = 3. Corners off the grid
  // move to its edge, so (-5, -9) becomes (0, 0) and (40, 99) becomes (31, 30), which gives the
  // whole 32 x 31.
  const Case cases[] = {
      {"top left to bottom right", {2, 3}, {4, 5}, 2, 3, 3, 3},
      {"corners in the other order", {4, 5}, {2, 3}, 2, 3, 3, 3},
      {"one cell", {7, 7}, {7, 7}, 7, 7, 1, 1},
      {"one row", {0, 30}, {31, 30}, 0, 30, 32, 1},
      {"corners off the grid", {-5, -9}, {40, 99}, 0, 0, 32, 31},
  };
  for (const Case& c : cases) {
    Stamp s = level::capture_stamp(l, c.a, c.b);
    // Fatal checks, because the loops below read the stamp by the expected size and would go past
    // its cells if it were smaller.
    ASSERT_EQ(s.columns, c.columns) << c.what;
    ASSERT_EQ(s.rows, c.rows) << c.what;
    ASSERT_EQ(s.cells.size(), static_cast<std::size_t>(c.columns * c.rows)) << c.what;
    for (int row = 0; row < c.rows; ++row) {
      for (int column = 0; column < c.columns; ++column)
        EXPECT_EQ(s.at(column, row), code(c.left + column, c.top + row)) << c.what;
    }
  }
  EXPECT_EQ(level::whole_level_stamp(l), level::capture_stamp(l, {0, 0}, {31, 30}));
}

TEST(Stamp, PlacementPutsTheAnchorUnderThePointerAndDropsWhatIsOffTheGrid) {
  const Stamp s = drawn({{1, 3, 4}, {5, 6, 7}});  // anchor (1, 1): the 6
  struct Case {
    const char* what;
    GridPoint at;
    GridRect area;
  };
  // right and bottom lie one past the last cell: at (10, 10) the area starts at 10 - 1 = 9 both
  // ways and ends at 9 + 3 = 12 and 9 + 2 = 11. At (-1, 5) the columns would be -2 to 0, of which
  // column 0 is left. A placement with nothing on the grid must give exactly the default
  // rectangle.
  const Case cases[] = {
      {"inside", {10, 10}, {9, 9, 12, 11}},
      {"over the top left corner", {0, 0}, {0, 0, 2, 1}},
      {"over the bottom right corner", {31, 30}, {30, 29, 32, 31}},
      {"just off the left edge", {-1, 5}, {0, 4, 1, 6}},
      {"wholly off the grid", {-2, 5}, {}},
      {"far off the grid", {100000, -100000}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(level::stamp_area(s, c.at), c.area) << c.what;
    level::EditHistory history(Level{});
    level::Change change = history.place_stamp(s, c.at);
    Level expected;
    for (int row = c.area.top; row < c.area.bottom; ++row) {
      for (int column = c.area.left; column < c.area.right; ++column) {
        // Works back from a grid cell to the stamp's cell, the 1 being the anchor: with the
        // pointer at (0, 0), cell (0, 0) takes s.at(1, 1), the 6, and cell (1, 0) takes the 7.
        expected.cells[level::cell_index({column, row})] =
            s.at(column - c.at.column + 1, row - c.at.row + 1);
      }
    }
    EXPECT_EQ(history.level(), expected) << c.what;
    EXPECT_EQ(history.undo_count(), c.area.empty() ? 0u : 1u) << c.what << ": one step";
    EXPECT_EQ(change.cells.size(),
              static_cast<std::size_t>(
                  c.area.empty() ? 0 : (c.area.right - c.area.left) * (c.area.bottom - c.area.top)))
        << c.what;
    // Runs for the empty placements too, where there is no step to take back and the level must
    // stay as it is.
    history.undo();
    EXPECT_EQ(history.level(), Level{}) << c.what << ": undone whole";
  }
  // A single tile goes exactly under the pointer.
  EXPECT_EQ(level::stamp_area(level::tile_stamp(9), {4, 6}), (GridRect{4, 6, 5, 7}));
}

TEST(Stamp, AStampStrokeIsOneStepAndKeepsEachCellsFirstCodeForUndo) {
  level::EditHistory history(numbered_level());
  const Level start = history.level();
  Stamp s = drawn({{60, 61}, {62, 63}});
  history.begin_stroke(s);
  history.stroke_to({5, 5});
  // The stroke has to place the stamp at the pointer cells it skipped, 6 to 8, and not just at 9.
  level::Change moved = history.stroke_to({9, 5});  // overlaps the earlier placements
  history.end_stroke();
  EXPECT_EQ(history.undo_count(), 1u);
  EXPECT_FALSE(moved.cells.empty());
  for (std::size_t i = 1; i < moved.cells.size(); ++i)
    EXPECT_LT(moved.cells[i - 1], moved.cells[i]) << "each cell once, in order";
  // Each placement's left column covers the last one's right: 60 ... 60 61 over 62 ... 62 63.
  for (int column = 4; column <= 9; ++column) {
    // The last placement covers columns 8 and 9 and nothing follows it, so column 9 alone keeps
    // the stamp's right half.
    EXPECT_EQ(history.level().cells[level::cell_index({column, 4})], column == 9 ? 61 : 60);
    EXPECT_EQ(history.level().cells[level::cell_index({column, 5})], column == 9 ? 63 : 62);
  }
  // In row 4, column 5 was written twice, first 61 and then 60; undo must bring back the level's
  // own code and not the 61 in between.
  history.undo();
  EXPECT_EQ(history.level(), start);

  // Cancelled: everything back, no step.
  history.begin_stroke(s);
  history.stroke_to({0, 0});
  history.stroke_to({20, 20});
  history.cancel_stroke();
  EXPECT_EQ(history.level(), start);
  EXPECT_EQ(history.undo_count(), 0u);
}

// The table of every mirror and turn, doors and the dragon marker included.
TEST(Stamp, MirrorsAndTurnsMoveCellsAndTurnTheTilesThatHaveADirection) {
  // 13 and 14 are the two door codes: a quarter turn exchanges them, a mirror leaves each as it
  // is.
  constexpr int D = level::kDragonTile, H = 13, V = 14, F = level::kFloor;
  struct Case {
    const char* what;
    Stamp before;
    Turn turn;
    Stamp after;
  };
  // Clockwise, the left column read upwards becomes the top row: 1 over 4 turns into 4 1. The
  // dragon's marker must end at the lower left of its area's new place, not where its own cell
  // would go: mirrored left to right, area columns 0 and 1 of 3 become 1 and 2, so the marker
  // stands at 1 and not at 2. In the last case the stamp has no rows above the marker, so it moves
  // as a plain cell.
  const Case cases[] = {
      {"X", drawn({{1, 2, 3}, {4, 5, 6}}), Turn::kMirrorLeftRight, drawn({{3, 2, 1}, {6, 5, 4}})},
      {"Y", drawn({{1, 2, 3}, {4, 5, 6}}), Turn::kMirrorTopBottom, drawn({{4, 5, 6}, {1, 2, 3}})},
      {"Z", drawn({{1, 2, 3}, {4, 5, 6}}), Turn::kClockwise, drawn({{4, 1}, {5, 2}, {6, 3}})},
      {"Shift+Z", drawn({{1, 2, 3}, {4, 5, 6}}), Turn::kAnticlockwise,
       drawn({{3, 6}, {2, 5}, {1, 4}})},
      {"a mirror keeps the doors", drawn({{H, V}}), Turn::kMirrorLeftRight, drawn({{V, H}})},
      {"Y keeps the doors", drawn({{H}, {V}}), Turn::kMirrorTopBottom, drawn({{V}, {H}})},
      {"Z swaps the doors", drawn({{H, V}}), Turn::kClockwise, drawn({{V}, {H}})},
      {"Shift+Z swaps the doors", drawn({{H, V}}), Turn::kAnticlockwise, drawn({{H}, {V}})},
      {"a single door tile", level::tile_stamp(H), Turn::kClockwise, level::tile_stamp(V)},
      // The dragon's area is the marker's cell, the one right of it and the two above.
      {"X: the dragon at its area's lower left", drawn({{F, F, 7}, {D, F, 8}}),
       Turn::kMirrorLeftRight, drawn({{7, F, F}, {8, D, F}})},
      {"Y", drawn({{F, F, 7}, {D, F, 8}}), Turn::kMirrorTopBottom, drawn({{F, F, 8}, {D, F, 7}})},
      {"Z", drawn({{F, F, 7}, {D, F, 8}}), Turn::kClockwise, drawn({{F, F}, {D, F}, {8, 7}})},
      {"Shift+Z", drawn({{F, F, 7}, {D, F, 8}}), Turn::kAnticlockwise,
       drawn({{7, 8}, {F, F}, {D, F}})},
      {"a marker whose area leaves the stamp turns as any tile", drawn({{D, 1}}),
       Turn::kMirrorLeftRight, drawn({{1, D}})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(level::turned(c.before, c.turn), c.after) << c.what;
  }
}

TEST(Stamp, FourTurnsOrTwoMirrorsGiveTheStampBack) {
  Level l = numbered_level();
  l.cells[level::cell_index({3, 4})] = level::kDragonTile;
  l.cells[level::cell_index({5, 2})] = 13;
  // Takes 7 x 4 cells, so a turn exchanges width and height, with the marker in the bottom row at
  // (2, 3) and its whole area inside.
  Stamp s = level::capture_stamp(l, {1, 1}, {7, 4});
  Stamp t = s;
  for (int i = 0; i < 4; ++i)
    t = level::turned(t, Turn::kClockwise);
  EXPECT_EQ(t, s);
  EXPECT_EQ(level::turned(level::turned(s, Turn::kClockwise), Turn::kAnticlockwise), s);
  for (Turn mirror : {Turn::kMirrorLeftRight, Turn::kMirrorTopBottom})
    EXPECT_EQ(level::turned(level::turned(s, mirror), mirror), s);
}

TEST(StampText, WritesTheFormAndReadsItBack) {
  Stamp s = drawn({{2, 2, 2}, {2, 0, 63}});
  EXPECT_EQ(level::stamp_text(s), "DUNMARROW STAMP 3x2\n02 02 02\n02 00 63\n");
  Stamp whole = level::whole_level_stamp(numbered_level());
  for (const Stamp& each : {s, whole, level::tile_stamp(60)}) {
    auto read = level::parse_stamp_text(level::stamp_text(each));
    // The streamed part is evaluated only when the check fails, so std::get<1> is reached just
    // when the variant holds the error.
    ASSERT_TRUE(std::holds_alternative<Stamp>(read)) << std::get<1>(read).problem;
    EXPECT_EQ(std::get<Stamp>(read), each);
  }
  // What a mail or a forum post does to it.
  auto forum = level::parse_stamp_text(
      "\r\n  \n\tdunmarrow Stamp 3X2  \r\n 02  02\t02\r\n02 00 63 \r\n\r\n\n");
  ASSERT_TRUE(std::holds_alternative<Stamp>(forum)) << std::get<1>(forum).problem;
  EXPECT_EQ(std::get<Stamp>(forum), s);
}

TEST(StampText, RefusesTextOfAnotherFormAndSaysWhy) {
  struct Case {
    std::string text;
    const char* problem;
  };
  // Each problem is a part of the message. A width too big for an int must be refused as a bad
  // first line, not wrap round to a size that fits. Blank lines may follow the rows but not stand
  // between them: one there counts as a row, so two rows become 3. Codes need exactly two digits,
  // and 64 is one past the highest.
  const Case cases[] = {
      {"", "empty"},
      {"   \n\n", "empty"},
      {"hello\n02\n", "first line"},
      {"DUNMARROW STAMP\n02\n", "first line"},
      {"DUNMARROW STAMP 3by2\n", "first line"},
      {"DUNMARROW STAMP x2\n02\n", "first line"},
      {"DUNMARROW STAMP -1x2\n", "first line"},
      {"DUNMARROW STAMP 99999999999x1\n02\n", "first line"},
      {"DUNMARROW STAMP 0x1\n", "outside 1x1 to 32x31"},
      {"DUNMARROW STAMP 33x1\n" + std::string(33 * 3, ' '), "outside"},
      {"DUNMARROW STAMP 1x32\n", "outside"},
      {"DUNMARROW STAMP 2x2\n01 02\n", "1 rows of codes, not 2"},
      {"DUNMARROW STAMP 2x1\n01 02\n03 04\n", "2 rows of codes, not 1"},
      {"DUNMARROW STAMP 2x2\n01 02\n\n03 04\n", "3 rows of codes, not 2"},
      {"DUNMARROW STAMP 2x1\n01 02 03\n", "row 1 has 3 codes, not 2"},
      {"DUNMARROW STAMP 2x1\n01\n", "row 1 has 1 codes, not 2"},
      {"DUNMARROW STAMP 2x1\n01 64\n", "row 1, code 2: \"64\" is not a code"},
      {"DUNMARROW STAMP 2x1\n1 02\n", "code 1: \"1\""},
      {"DUNMARROW STAMP 2x1\n001 02\n", "\"001\""},
      {"DUNMARROW STAMP 2x1\n0x 02\n", "\"0x\""},
      {"DUNMARROW STAMP 1x1\n" + std::string(70000, '0'), "longer"},
  };
  for (const Case& c : cases) {
    auto read = level::parse_stamp_text(c.text);
    ASSERT_TRUE(std::holds_alternative<level::StampTextError>(read)) << c.text.substr(0, 40);
    const std::string& problem = std::get<level::StampTextError>(read).problem;
    EXPECT_NE(problem.find(c.problem), std::string::npos)
        << c.text.substr(0, 40) << ": " << problem;
  }
}

TEST(History, KnowsWhetherTheLevelDiffersFromTheOneLastSaved) {
  level::EditHistory history;
  EXPECT_FALSE(history.changed_since_saved()) << "as started";
  history.set_cell(5, 9);
  EXPECT_TRUE(history.changed_since_saved());
  history.undo();
  EXPECT_FALSE(history.changed_since_saved()) << "undone back to the start";
  history.redo();
  // From here the reference is the level with 9 in cell 5, so the undo that led back to an
  // unchanged level before now leads to a changed one.
  history.mark_saved();
  EXPECT_FALSE(history.changed_since_saved()) << "saved";
  history.undo();
  EXPECT_TRUE(history.changed_since_saved()) << "undone past the save";
  history.redo();
  Level with_header = history.level();
  with_header.header.bytes[3] = 0x40;
  history.replace(with_header);
  EXPECT_TRUE(history.changed_since_saved()) << "a header bit";
  with_header.header.bytes[3] = 0;
  // More steps have been made since the save, yet the level equals the saved one again: the answer
  // depends on the contents, not on the number of steps.
  history.replace(with_header);
  EXPECT_FALSE(history.changed_since_saved()) << "put back by hand";
}

}  // namespace
