/*
 * Drives an EditHistory directly, with no window, through strokes, rectangles, flood fills, single
 * cells, header changes and whole-level replacements. The usual test copies the level, makes an
 * edit, compares the returned Change with a cell-by-cell difference of the two levels, and then
 * undoes the edit to get the copy back. Levels come from small text drawings, and expected cells
 * are held as sets of indices, so their order plays no part. Several tests first leave an undone
 * step behind, because an edit that changes nothing must keep it ready for redo.
 */
#include "level_editor/core/edit_history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using level::Change;
using level::EditHistory;
using level::GridPoint;
using level::Level;

constexpr level::TileCode kWall = level::kWall;
constexpr level::TileCode kKey = 53;

// A level drawn as text from the top left corner of the grid: '.' floor, '#' wall, 'k' key;
// every cell not drawn is floor.
Level drawn(const std::vector<std::string>& rows) {
  // Starts as all floor, which is why cells outside the drawing need no writing. The drawing must
  // fit the grid, as nothing here clips it: a character at column 32 of row 0 would land on index
  // 32, the first cell of row 1.
  Level result;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      char ch = rows[r][c];
      result.cells[r * level::kColumns + c] = ch == '#' ? kWall : ch == 'k' ? kKey : level::kFloor;
    }
  }
  return result;
}

std::set<std::size_t> cells_holding(const Level& l, level::TileCode code) {
  std::set<std::size_t> found;
  for (std::size_t k = 0; k < level::kCellCount; ++k) {
    if (l.cells[k] == code)
      found.insert(k);
  }
  return found;
}

std::set<std::size_t> cells_of(const std::vector<GridPoint>& points) {
  std::set<std::size_t> cells;
  for (GridPoint p : points)
    cells.insert(level::cell_index(p));
  return cells;
}

// The Change a call must report: exactly the cells whose code differs, and whether the header
// does.
void expect_change(const Change& change, const Level& before, const Level& after,
                   const std::string& what) {
  // Filled in ascending index order, so the comparison below also demands that the Change lists
  // its cells sorted and without repeats. The right cells in another order fail.
  std::vector<std::uint16_t> differ;
  for (std::size_t k = 0; k < level::kCellCount; ++k) {
    if (before.cells[k] != after.cells[k])
      differ.push_back(static_cast<std::uint16_t>(k));
  }
  EXPECT_EQ(change.cells, differ) << what;
  EXPECT_EQ(change.header, before.header != after.header) << what;
}

TEST(Stroke, PaintsThePathAsOneStep) {
  struct Case {
    const char* what;
    std::vector<GridPoint> path;
    std::vector<GridPoint> painted;
  };
  // Points off the grid steer the line but paint nothing. In the case over the right edge, the
  // move from column 29 to 34 paints 29, 30 and 31, the leg down column 34 paints none, and the
  // way back paints 31, 30 and 29 of row 6.
  const Case cases[] = {
      {"one point", {{3, 4}}, {{3, 4}}},
      {"a fast diagonal move", {{0, 0}, {5, 5}}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}},
      {"a fast move back along a diagonal", {{4, 2}, {1, 5}}, {{4, 2}, {3, 3}, {2, 4}, {1, 5}}},
      {"one move along a row",
       {{2, 3}, {9, 3}},
       {{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}, {8, 3}, {9, 3}}},
      {"out over the right edge and back lower down",
       {{29, 2}, {34, 2}, {34, 6}, {29, 6}},
       {{29, 2}, {30, 2}, {31, 2}, {29, 6}, {30, 6}, {31, 6}}},
      {"down from the wall row", {{4, -3}, {4, 1}}, {{4, 0}, {4, 1}}},
      {"below the last row paints nothing", {{7, 31}, {9, 33}}, {}},
      {"back over itself", {{0, 0}, {3, 0}, {0, 0}}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {"from the far corner to the first cell, the long way round",
       {{31, 30}, {40, 30}, {40, -5}, {-1, -5}, {0, 0}},
       {{31, 30}, {0, 0}}},
  };
  for (const Case& c : cases) {
    EditHistory history;
    history.begin_stroke(kKey);
    Level before = history.level();
    for (GridPoint p : c.path) {
      // Taken anew for each point, because stroke_to reports what that one move changed and not
      // the stroke so far. In the path that goes back over itself, the last move finds its cells
      // painted already and must report none.
      Level step_before = history.level();
      Change change = history.stroke_to(p);
      expect_change(change, step_before, history.level(), c.what);
    }
    EXPECT_EQ(history.undo_count(), 0u) << c.what << ": no step while the stroke goes on";
    history.end_stroke();
    EXPECT_EQ(cells_holding(history.level(), kKey), cells_of(c.painted)) << c.what;
    EXPECT_EQ(history.undo_count(), c.painted.empty() ? 0u : 1u) << c.what;
    history.undo();
    EXPECT_EQ(history.level(), before) << c.what;
  }
}

// A straight move of any slope paints one cell for each step along its longer axis, and each
// cell touches the one before it (at a side or a corner): no gap, nothing extra.
TEST(Stroke, FastMovesLeaveNoGaps) {
  struct Case {
    GridPoint from;
    GridPoint to;
  };
  const Case cases[] = {
      {{0, 0}, {31, 30}}, {{31, 30}, {0, 0}},  {{0, 30}, {31, 0}},  {{1, 1}, {3, 9}},
      {{3, 9}, {1, 1}},   {{0, 15}, {31, 16}}, {{31, 17}, {0, 12}}, {{10, 0}, {11, 30}},
      {{5, 5}, {5, 25}},  {{25, 5}, {5, 5}},   {{2, 28}, {29, 1}},
  };
  for (const Case& c : cases) {
    std::string what = std::to_string(c.from.column) + "," + std::to_string(c.from.row) + " to " +
                       std::to_string(c.to.column) + "," + std::to_string(c.to.row);
    EditHistory history;
    history.begin_stroke(kKey);
    history.stroke_to(c.from);
    history.stroke_to(c.to);
    history.end_stroke();
    std::set<std::size_t> painted = cells_holding(history.level(), kKey);
    int dx = std::abs(c.to.column - c.from.column), dy = std::abs(c.to.row - c.from.row);
    // From (1,1) to (3,9) dx is 2 and dy is 8, so 9 cells are due, both ends counted. A line with
    // one gap and one extra cell would pass this count, so the walk below checks the neighbours as
    // well.
    ASSERT_EQ(painted.size(), static_cast<std::size_t>(std::max(dx, dy) + 1)) << what;
    EXPECT_TRUE(painted.count(level::cell_index(c.from)) && painted.count(level::cell_index(c.to)))
        << what << ": both ends";
    // Walk the cells along the longer axis: one cell at each value, neighbours touching.
    bool by_column = dx >= dy;
    std::vector<GridPoint> walk;
    for (std::size_t k : painted)
      walk.push_back(level::grid_point(k));
    // The set gives the cells row by row, which for the line from (0,30) to (31,0) starts at
    // column 31. Sorting by the longer axis puts them in walking order. Two cells with the same
    // value there may come in either order, but the step between them is then 0 and fails the
    // check for 1.
    std::sort(walk.begin(), walk.end(), [&](GridPoint a, GridPoint b) {
      return by_column ? a.column < b.column : a.row < b.row;
    });
    for (std::size_t i = 1; i < walk.size(); ++i) {
      int major = by_column ? walk[i].column - walk[i - 1].column : walk[i].row - walk[i - 1].row;
      int minor = by_column ? walk[i].row - walk[i - 1].row : walk[i].column - walk[i - 1].column;
      EXPECT_EQ(major, 1) << what << ": cell " << i;
      EXPECT_LE(std::abs(minor), 1) << what << ": gap at cell " << i;
    }
  }
}

TEST(Stroke, CancelPutsBackWhatItPaintedAndMakesNoStep) {
  // The stroke runs over walls, keys and floor, so the cancel has to give each cell its own former
  // code; putting floor everywhere would fail. The level given to the constructor is not a step,
  // hence the undo count of 0 at the end.
  EditHistory history(drawn({"#k#k"}));
  history.set_cell(40, kWall);
  history.undo();  // leaves one step to redo, which a cancelled stroke must keep
  Level before = history.level();
  history.begin_stroke(5);
  history.stroke_to({0, 0});
  history.stroke_to({6, 0});
  ASSERT_NE(history.level(), before);
  Level painted = history.level();
  Change change = history.cancel_stroke();
  EXPECT_EQ(history.level(), before);
  expect_change(change, painted, before, "cancel");
  EXPECT_EQ(history.undo_count(), 0u);
  EXPECT_EQ(history.redo_count(), 1u);
  EXPECT_FALSE(history.stroke_open());
}

TEST(Stroke, OverCellsThatAlreadyHoldTheCodeMakesNoStep) {
  EditHistory history(drawn({"####"}));
  history.set_cell(40, kKey);
  history.undo();
  history.begin_stroke(kWall);
  history.stroke_to({0, 0});
  history.stroke_to({3, 0});
  history.end_stroke();
  EXPECT_EQ(history.undo_count(), 0u);
  EXPECT_EQ(history.redo_count(), 1u) << "a stroke that changed nothing drops nothing";
}

TEST(Rectangle, FillsBetweenTwoCornersGivenInAnyOrder) {
  struct Case {
    const char* what;
    GridPoint a;
    GridPoint b;
    GridPoint top_left;
    GridPoint bottom_right;
  };
  // Corners outside the grid are clamped, unlike the points of a stroke, which paint nothing
  // there: (-4,-9) and (50,3) become (0,0) and (31,3), so 4 rows of 32 cells are filled.
  const Case cases[] = {
      {"from the top left", {3, 4}, {7, 9}, {3, 4}, {7, 9}},
      {"from the bottom right", {7, 9}, {3, 4}, {3, 4}, {7, 9}},
      {"from the top right", {7, 4}, {3, 9}, {3, 4}, {7, 9}},
      {"from the bottom left", {3, 9}, {7, 4}, {3, 4}, {7, 9}},
      {"one cell", {31, 30}, {31, 30}, {31, 30}, {31, 30}},
      {"one row", {0, 12}, {31, 12}, {0, 12}, {31, 12}},
      {"the whole grid", {0, 0}, {31, 30}, {0, 0}, {31, 30}},
      {"corners off the grid move to its edge", {-4, -9}, {50, 3}, {0, 0}, {31, 3}},
  };
  for (const Case& c : cases) {
    EditHistory history;
    Level before = history.level();
    Change change = history.fill_rectangle(c.a, c.b, kKey);
    expect_change(change, before, history.level(), c.what);
    std::set<std::size_t> expected;
    for (int row = c.top_left.row; row <= c.bottom_right.row; ++row) {
      for (int column = c.top_left.column; column <= c.bottom_right.column; ++column)
        expected.insert(level::cell_index({column, row}));
    }
    EXPECT_EQ(cells_holding(history.level(), kKey), expected) << c.what;
    EXPECT_EQ(history.undo_count(), 1u) << c.what;
    history.undo();
    EXPECT_EQ(history.level(), before) << c.what;
  }
}

TEST(FloodFill, FillsThe4ConnectedRegionOfTheStartCode) {
  struct Case {
    const char* what;
    std::vector<std::string> rows;
    GridPoint start;
    std::vector<GridPoint> filled;  // the cells that take the key; empty with whole_floor
    bool whole_floor = false;       // every floor cell of the level takes it
  };
  // Cells join at a side, not at a corner. In the diagonal case the floor cells (0,0) and (1,1)
  // meet at a corner between two walls, so the fill stays at one cell. Where the walls themselves
  // are filled, the chain from (0,0) to (2,2) holds because each cell shares a side with the next.
  const Case cases[] = {
      {"bounded by walls",
       {"#####", "#...#", "#.#.#", "#####"},
       {1, 1},
       {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {3, 2}}},
      {"no leak through a diagonal contact", {".#", "#."}, {0, 0}, {{0, 0}}},
      {"a wall cell touching walls only at corners", {"#.", ".#", "..#"}, {0, 0}, {{0, 0}}},
      {"the walls themselves",
       {"##.", ".##", "..#"},
       {0, 0},
       {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}}},
      {"the whole grid", {}, {17, 30}, {}, true},
      {"around an island", {"...", ".#.", "..."}, {2, 2}, {}, true},
  };
  for (const Case& c : cases) {
    Level start = drawn(c.rows);
    EditHistory history(start);
    Change change = history.flood_fill(c.start, kKey);
    expect_change(change, start, history.level(), c.what);
    std::set<std::size_t> expected = cells_of(c.filled);
    // The expected cells must come from the start level, as the fill has already replaced the
    // floor in the history's own. That makes 992 cells for the empty grid and 991 around the
    // island.
    if (c.whole_floor)
      expected = cells_holding(start, level::kFloor);
    EXPECT_EQ(cells_holding(history.level(), kKey), expected) << c.what;
    history.undo();
    EXPECT_EQ(history.level(), start) << c.what;
  }
}

TEST(FloodFill, ARegionOfItsOwnCodeOrAStartOffTheGridMakesNoStep) {
  EditHistory history(drawn({"kk#"}));
  history.set_cell(500, kWall);
  history.undo();
  Level before = history.level();
  // The first two starts lie in a region that holds the key already. The others are off the grid,
  // where checking the index alone would not do: column 32 of row 0 works out at index 32, a real
  // cell of row 1, while row 31 gives 992, one past the last.
  for (GridPoint start :
       {GridPoint{0, 0}, GridPoint{1, 0}, GridPoint{0, -1}, GridPoint{32, 0}, GridPoint{0, 31}}) {
    EXPECT_TRUE(history.flood_fill(start, kKey).empty()) << start.column << "," << start.row;
  }
  EXPECT_EQ(history.level(), before);
  EXPECT_EQ(history.undo_count(), 0u);
  EXPECT_EQ(history.redo_count(), 1u);
}

TEST(History, KeepsOnlyTheHeldPartOfALevel) {
  Level file;
  for (std::size_t b = 0; b < level::kHeaderSize; ++b)
    file.header.bytes[b] = static_cast<std::uint8_t>(0xA0 + b);
  // Codes are held up to 63. 64 is the first one too large and 255 lies far beyond, and both turn
  // into floor on loading, while 63 comes through unchanged.
  file.cells[0] = 64;
  file.cells[1] = 255;
  file.cells[2] = 63;
  EditHistory history;
  history.replace(file);
  Level held = history.level();
  for (std::size_t b = 0; b < level::kHeaderSize; ++b)
    EXPECT_EQ(held.header.bytes[b], b < 7 ? 0xA0 + b : 0) << "byte " << b;
  EXPECT_EQ(held.cells[0], level::kFloor);
  EXPECT_EQ(held.cells[1], level::kFloor);
  EXPECT_EQ(held.cells[2], 63);

  // The held header with a single unheld byte altered. What would be kept of it equals what is
  // kept already, so set_header has nothing to change and must report nothing.
  level::LevelHeader header = held.header;
  header.bytes[9] = 0x77;
  EXPECT_TRUE(history.set_header(header).empty()) << "bytes 7 to 10 are not held";
  history.set_cell(5, 200);
  EXPECT_EQ(history.level().cells[5], level::kFloor);
  EXPECT_TRUE(history.set_cell(level::kCellCount, kKey).empty());
}

// One of every kind of step, then all undone and redone: after each move the level is exactly
// the one it was at that point, byte for byte, and each call reports exactly what changed.
TEST(History, UndoAndRedoGiveBackTheExactLevelBytes) {
  Level loaded = drawn({"#k#k#", ".....", "##.##"});
  // The last four bytes are not held, so the level in the history differs from this one after the
  // load. The byte copies below are therefore taken from the history itself.
  loaded.header.bytes = {0x81, 0x12, 0x34, 0x56, 0x78, 0x3A, 0xC5, 9, 9, 9, 9};
  level::LevelHeader header;
  header.bytes = {0, 0xFF, 0, 0, 0x02, 0x0F, 0xF0};

  using Step = std::function<Change(EditHistory&)>;
  const std::vector<std::pair<const char*, Step>> steps = {
      {"load", [&](EditHistory& h) { return h.replace(loaded); }},
      {"one cell", [](EditHistory& h) { return h.set_cell(40, 60); }},
      {"a stroke",
       [](EditHistory& h) {
         h.begin_stroke(kKey);
         Change change;
         for (GridPoint p : {GridPoint{0, 5}, GridPoint{9, 9}, GridPoint{9, 2}}) {
           // A cell painted by an earlier move is not reported again, so joining the parts gives
           // no repeats. The parts are sorted one by one but the joined list is not, hence the
           // sort before it is returned.
           Change part = h.stroke_to(p);
           change.cells.insert(change.cells.end(), part.cells.begin(), part.cells.end());
         }
         h.end_stroke();
         std::sort(change.cells.begin(), change.cells.end());
         return change;
       }},
      {"a rectangle",
       [](EditHistory& h) {
         return h.fill_rectangle({20, 20}, {4, 25}, 13);
       }},
      {"a flood fill",
       [](EditHistory& h) {
         return h.flood_fill({2, 1}, 46);
       }},
      {"the header", [&](EditHistory& h) { return h.set_header(header); }},
      {"clear",
       [](EditHistory& h) {
         Level cleared;
         cleared.header = h.level().header;
         std::fill_n(cleared.header.bytes.begin(), 5, 0);
         return h.replace(cleared);
       }},
  };
  EditHistory history;
  // bytes[0] is the level before the first step and bytes[i + 1] the one after step i. Undoing
  // step i must therefore give bytes[i], and redoing it bytes[i + 1].
  std::vector<level::LevelFile> bytes{level::serialize_level(history.level())};
  for (const auto& [what, step] : steps) {
    Level before = history.level();
    Change change = step(history);
    expect_change(change, before, history.level(), what);
    // An edit that changes nothing makes no step, which would put the step numbers out of line
    // with the byte copies in the two loops below.
    ASSERT_FALSE(change.empty()) << what;
    bytes.push_back(level::serialize_level(history.level()));
  }
  ASSERT_EQ(history.undo_count(), steps.size());
  for (std::size_t i = steps.size(); i-- > 0;) {
    Level before = history.level();
    Change change = history.undo();
    expect_change(change, before, history.level(), std::string("undo ") + steps[i].first);
    EXPECT_EQ(level::serialize_level(history.level()), bytes[i]) << "undo " << steps[i].first;
  }
  EXPECT_TRUE(history.undo().empty()) << "nothing left to undo";
  EXPECT_EQ(level::serialize_level(history.level()), bytes[0]);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    Level before = history.level();
    Change change = history.redo();
    expect_change(change, before, history.level(), std::string("redo ") + steps[i].first);
    EXPECT_EQ(level::serialize_level(history.level()), bytes[i + 1]) << "redo " << steps[i].first;
  }
  EXPECT_TRUE(history.redo().empty()) << "nothing left to redo";
}

TEST(History, ANewStepAfterAnUndoDropsWhatCouldHaveBeenRedone) {
  EditHistory history;
  history.set_cell(1, 11);
  history.set_cell(2, 12);
  history.set_cell(3, 13);
  history.undo();
  history.undo();
  ASSERT_EQ(history.redo_count(), 2u);
  // After the two undos, cell 1 is the one still set. This edit takes the place of the undone
  // ones, so the steps are now cell 1 and cell 4, and cells 2 and 3 can no longer come back.
  history.set_cell(4, 14);
  EXPECT_EQ(history.redo_count(), 0u);
  EXPECT_TRUE(history.redo().empty());
  EXPECT_EQ(history.level().cells[2], level::kFloor);
  history.undo();
  EXPECT_EQ(cells_holding(history.level(), 11), std::set<std::size_t>{1});
  EXPECT_EQ(history.level().cells[4], level::kFloor);
  history.undo();
  EXPECT_EQ(history.level(), Level{});
  EXPECT_FALSE(history.can_undo());

  // A stroke still open when another step comes is made a step of its own first.
  history.begin_stroke(kKey);
  history.stroke_to({0, 0});
  history.set_cell(9, kWall);
  EXPECT_FALSE(history.stroke_open());
  // One step for the stroke that set_cell closed and one for cell 9, in that order, so a single
  // undo takes back cell 9 and leaves the stroke's cell 0.
  EXPECT_EQ(history.undo_count(), 2u);
  history.undo();
  EXPECT_EQ(cells_holding(history.level(), kKey), std::set<std::size_t>{0});
}

TEST(History, AStepStoresWhatItChangedNotTheLevel) {
  EditHistory history;
  history.replace(drawn({"#"}));
  std::size_t after_load = history.memory_bytes();
  for (int i = 0; i < 1000; ++i)
    history.set_cell(static_cast<std::size_t>(i % 992), static_cast<level::TileCode>(i % 2 + 1));
  // A thousand whole levels would take a megabyte.
  EXPECT_LT(history.memory_bytes() - after_load, 1000 * level::kFileSize / 4);
}

}  // namespace
