/*
 * Scripted pointer paths are fed to a GestureMachine acting on an EditHistory, and the tests
 * compare the level, undo count, brush and preview with what was written down beforehand. A test
 * sets the brush, presses, moves and then releases, cancels or finishes, in that order, because
 * the mapping reads the brush's stamp at the press. The mapping says which gesture a press starts
 * and what a drag turns it into, and the machine carries that out on the history. Levels are built
 * fresh from one fixture, and expected results are lists of differences from it, so no state
 * passes between cases.
 */
#include "level_editor/core/gesture.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace level {
namespace {

// A mapping with every kind of start a front end may give: the left button paints (a stamp with
// a stamp brush), Shift a rectangle, Ctrl a fill that a drag does not end, Ctrl+Shift a capture;
// the right button picks and a drag makes it a stroke, Ctrl+right a fill that a drag ignores;
// the middle button picks and a drag makes it a capture. On a palette tile any button picks it.
GestureStart test_mapping(const Press& press, const Brush& brush) {
  // This must come before the button switch: a left press on a tile would otherwise start a stroke
  // or a stamp. Zero counts as a tile, so a pointer on the grid needs a negative value here. With
  // kIgnored as the drag result, leaving the tile and coming back to it picks nothing.
  if (press.at.palette_tile >= 0)
    return {Gesture::kPick, Gesture::kIgnored};
  const bool shift = press.keys.shift, control = press.keys.control;
  switch (press.button) {
    case Button::kLeft:
      // Both keys together have to be tested first, since the two single-key tests below would
      // match as well and turn a capture into a fill.
      if (shift && control)
        return {Gesture::kCapture};
      // Naming kFill again as the drag result keeps the fill alive when the pointer leaves the
      // press cell. On release it fills the region of the press cell: pressed at (10, 10) and
      // released at (20, 21), it still fills the room.
      if (control)
        return {Gesture::kFill, Gesture::kFill};
      if (shift)
        return {Gesture::kRectangle};
      // The presence of a stamp decides, not its size, so a stamp of one cell is put down as a
      // stamp too.
      return {brush.stamp ? Gesture::kStamp : Gesture::kStroke};
    case Button::kRight:
      // The same fill as Ctrl+left except for the drag: once the pointer has left the press cell
      // the gesture is ignored, and returning to that cell does not revive it.
      if (control)
        return {Gesture::kFill, Gesture::kIgnored};
      return {Gesture::kPick, Gesture::kStroke};
    case Button::kMiddle:
      // Unlike an ignored drag, this one is reversible: a drag from (6, 3) to (9, 9) and back to
      // (6, 3) ends as a pick of 46, not as a capture of one cell.
      return {Gesture::kPick, Gesture::kCapture};
    case Button::kOther:
      break;
  }
  // Reached by kOther alone. The sequence for that button expects no change, no undo step and
  // kNone after the release.
  return {};
}

// Differs from the codes the fixture holds (0, 5 and 40 to 47), so a painted cell cannot be
// mistaken for one left alone.
constexpr TileCode kBrushTile = 9;
constexpr TileCode kRoom = 5;

// Floor, with codes 40 to 47 along row 3 from column 0, and a room of 5 at columns 10 to 12,
// rows 10 and 11 (floor all round it).
Level fixture() {
  Level level;
  // The code rises with the column, so a pick or a capture shows which column it read: column 2
  // gives 42, and columns 1 to 3 give 41, 42, 43.
  for (int c = 0; c < 8; ++c)
    level.cells[cell_index({c, 3})] = static_cast<TileCode>(40 + c);
  // Three columns by two rows of one code, bordered by floor: a fill started inside must change
  // exactly these six cells, and one that leaks through the border shows at once.
  for (int r = 10; r <= 11; ++r) {
    for (int c = 10; c <= 12; ++c)
      level.cells[cell_index({c, r})] = kRoom;
  }
  return level;
}

// Six different codes make a shift, a clip or a mirroring visible. With the pointer on (0, 0) the
// top left of the stamp falls on (-1, -1), so just codes 5 and 6 land on the grid.
const Stamp kStamp3x2{3, 2, {1, 2, 3, 4, 5, 6}};  // anchor at its column 1, row 1

struct Cell {
  int column;
  int row;
  TileCode code;
};

// Builds an expected level from the fixture. Cells are applied in order, so a repeated cell keeps
// its last code. Nothing here checks the coordinates, so they must lie on the grid, columns 0 to
// 31 and rows 0 to 30.
Level with(std::vector<Cell> cells) {
  Level level = fixture();
  for (const Cell& c : cells)
    level.cells[cell_index({c.column, c.row})] = c.code;
  return level;
}

// Leaves the palette tile at its default, which marks the pointer as being on no tile. The
// coordinates may lie off the grid, and several cases use negative rows to test that.
Pointer cell(int column, int row) {
  return {{column, row}};
}
// Two tiles share the same point and differ in their code alone, so releasing on tile 54 after
// pressing on 53 can be told from a click only by comparing the codes.
Pointer tile(int code) {
  return {{3, 32}, code};  // below the grid, where a window's palette is
}

// One complete gesture and its outcome. The level is compared whole, so a cell missing from
// `painted` is asserted to be unchanged.
struct Sequence {
  std::string name;
  Button button;
  Modifiers keys;
  std::optional<Stamp> stamp;  // the brush's stamp at the press
  // Needs at least two entries, as the first is the press and the last the release. With exactly
  // two there is no move between them, and the release itself has to cover the distance.
  std::vector<Pointer> path;   // the press, the moves, the release
  std::vector<Cell> painted;   // the level after it, as cells that differ from the fixture
  Brush brush;                 // the brush after it
  std::size_t steps;           // undo steps after it
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of its
// type. Without it a failure would print the parameter as raw bytes.
void PrintTo(const Sequence& c, std::ostream* os) {
  *os << c.name;
}

class Sequences : public testing::TestWithParam<Sequence> {};

TEST_P(Sequences, MakeTheirChangeAsOneStepAndLeaveTheirBrush) {
  const Sequence& s = GetParam();
  // Starts with nothing to undo, so the undo count at the end is the number of steps the gesture
  // made.
  EditHistory history(fixture());
  GestureMachine machine(test_mapping);
  machine.set_brush({kBrushTile, s.stamp});
  machine.press(history, {s.button, s.keys, s.path.front()});
  // Runs over the entries strictly between the first and the last; the last one is kept for the
  // release.
  for (std::size_t i = 1; i + 1 < s.path.size(); ++i)
    machine.move(history, s.path[i]);
  machine.release(history, s.path.back());

  EXPECT_EQ(history.level(), with(s.painted));
  EXPECT_EQ(history.undo_count(), s.steps);
  EXPECT_EQ(machine.brush(), s.brush);
  // Holds for ignored and unmapped gestures too: after a release the machine must be ready for the
  // next press, and no stroke may stay open to swallow later edits into its step.
  EXPECT_EQ(machine.gesture(), Gesture::kNone);
  EXPECT_FALSE(history.stroke_open());
}

const Brush kUnchanged{kBrushTile, std::nullopt};
// The members are Shift, then Ctrl.
const Modifiers kShift{true, false}, kControl{false, true}, kBoth{true, true};

// The paths jump over cells on purpose: (1, 1) to (4, 1) to (4, 3) must paint six cells without a
// gap. In the stamp path, the stamp at (5, 6) puts 2 on cell (5, 5), and the next one at (6, 6)
// reaches one column further right and puts 1 there, so 1 is expected. The lambda makes the names
// part of the test names, so they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Gestures, Sequences,
    testing::Values(
        Sequence{"click_picks_the_cell",
                 Button::kRight,
                 {},
                 {},
                 {cell(2, 3), cell(2, 3)},
                 {},
                 {42, std::nullopt},
                 0},
        Sequence{"click_off_the_grid_picks_nothing",
                 Button::kRight,
                 {},
                 {},
                 {cell(2, -1), cell(2, -1)},
                 {},
                 kUnchanged,
                 0},
        Sequence{"pick_dragged_paints_from_its_press_cell",
                 Button::kRight,
                 {},
                 {},
                 {cell(3, 5), cell(4, 5), cell(6, 5)},
                 {{3, 5, 9}, {4, 5, 9}, {5, 5, 9}, {6, 5, 9}},
                 kUnchanged,
                 1},
        Sequence{"pick_released_elsewhere_unmoved_paints_too",
                 Button::kRight,
                 {},
                 {},
                 {cell(3, 5), cell(5, 5)},
                 {{3, 5, 9}, {4, 5, 9}, {5, 5, 9}},
                 kUnchanged,
                 1},
        Sequence{"stroke_leaves_no_gap_on_a_fast_bent_path",
                 Button::kLeft,
                 {},
                 {},
                 {cell(1, 1), cell(4, 1), cell(4, 3)},
                 {{1, 1, 9}, {2, 1, 9}, {3, 1, 9}, {4, 1, 9}, {4, 2, 9}, {4, 3, 9}},
                 kUnchanged,
                 1},
        Sequence{"stroke_from_the_wall_row_paints_only_the_grid",
                 Button::kLeft,
                 {},
                 {},
                 {cell(0, -1), cell(0, 1)},
                 {{0, 0, 9}, {0, 1, 9}},
                 kUnchanged,
                 1},
        Sequence{"rectangle_with_a_corner_off_the_grid",
                 Button::kLeft,
                 kShift,
                 {},
                 {cell(1, 1), cell(0, -4)},
                 {{0, 0, 9}, {1, 0, 9}, {0, 1, 9}, {1, 1, 9}},
                 kUnchanged,
                 1},
        Sequence{"fill_of_the_press_cells_region",
                 Button::kLeft,
                 kControl,
                 {},
                 {cell(11, 11), cell(11, 11)},
                 {{10, 10, 9}, {11, 10, 9}, {12, 10, 9}, {10, 11, 9}, {11, 11, 9}, {12, 11, 9}},
                 kUnchanged,
                 1},
        Sequence{"fill_that_stays_fills_its_press_cell_wherever_released",
                 Button::kLeft,
                 kControl,
                 {},
                 {cell(10, 10), cell(20, 20), cell(20, 21)},
                 {{10, 10, 9}, {11, 10, 9}, {12, 10, 9}, {10, 11, 9}, {11, 11, 9}, {12, 11, 9}},
                 kUnchanged,
                 1},
        Sequence{"fill_that_a_drag_ignores_stays_ignored_back_on_its_cell",
                 Button::kRight,
                 kControl,
                 {},
                 {cell(11, 11), cell(12, 12), cell(11, 11)},
                 {},
                 kUnchanged,
                 0},
        Sequence{"capture_takes_the_rectangle_and_changes_nothing",
                 Button::kLeft,
                 kBoth,
                 {},
                 {cell(1, 3), cell(3, 4)},
                 {},
                 {kBrushTile, Stamp{3, 2, {41, 42, 43, 0, 0, 0}}},
                 0},
        Sequence{"capture_of_one_cell_is_a_stamp_of_one",
                 Button::kLeft,
                 kBoth,
                 {},
                 {cell(4, 3), cell(4, 3)},
                 {},
                 {kBrushTile, Stamp{1, 1, {44}}},
                 0},
        Sequence{"pick_dragged_into_a_capture",
                 Button::kMiddle,
                 {},
                 {},
                 {cell(6, 3), cell(7, 4)},
                 {},
                 {kBrushTile, Stamp{2, 2, {46, 47, 0, 0}}},
                 0},
        Sequence{"pick_dragged_away_and_back_picks",
                 Button::kMiddle,
                 {},
                 kStamp3x2,
                 {cell(6, 3), cell(9, 9), cell(6, 3)},
                 {},
                 {46, std::nullopt},
                 0},
        Sequence{"palette_tile_released_on_it_ends_the_stamp",
                 Button::kRight,
                 {},
                 kStamp3x2,
                 {tile(53), tile(53)},
                 {},
                 {53, std::nullopt},
                 0},
        Sequence{"palette_tile_released_on_another",
                 Button::kRight,
                 {},
                 {},
                 {tile(53), tile(54)},
                 {},
                 kUnchanged,
                 0},
        Sequence{"palette_tile_left_and_come_back_to",
                 Button::kRight,
                 {},
                 {},
                 {tile(53), cell(3, 3), tile(53)},
                 {},
                 kUnchanged,
                 0},
        Sequence{"stamp_clipped_at_the_top_left",
                 Button::kLeft,
                 {},
                 kStamp3x2,
                 {cell(0, 0), cell(0, 0)},
                 {{0, 0, 5}, {1, 0, 6}},
                 {kBrushTile, kStamp3x2},
                 1},
        Sequence{"stamp_clipped_at_the_bottom_right",
                 Button::kLeft,
                 {},
                 kStamp3x2,
                 {cell(31, 30), cell(31, 30)},
                 {{30, 29, 1}, {31, 29, 2}, {30, 30, 4}, {31, 30, 5}},
                 {kBrushTile, kStamp3x2},
                 1},
        Sequence{"stamp_along_a_path_a_later_one_over_an_earlier",
                 Button::kLeft,
                 {},
                 kStamp3x2,
                 {cell(5, 6), cell(6, 6)},
                 {{4, 5, 1},
                  {5, 5, 1},
                  {6, 5, 2},
                  {7, 5, 3},
                  {4, 6, 4},
                  {5, 6, 4},
                  {6, 6, 5},
                  {7, 6, 6}},
                 {kBrushTile, kStamp3x2},
                 1},
        Sequence{"button_the_mapping_leaves_out",
                 Button::kOther,
                 {},
                 {},
                 {cell(3, 3), cell(5, 5)},
                 {},
                 kUnchanged,
                 0}),
    [](const testing::TestParamInfo<Sequence>& param) { return param.param.name; });

// What each gesture previews after its press and a move, and at which pointer.
struct PreviewCase {
  std::string name;
  Button button;
  Modifiers keys;
  std::optional<Stamp> stamp;
  // Has no release, so the preview is asked for while the gesture is still under way.
  std::vector<Pointer> path;  // the press and the moves; empty for no gesture
  // Given to preview() apart from the path; nullopt stands for a pointer that is away from the
  // grid.
  std::optional<GridPoint> pointer;
  // Holds the kind, a rectangle as left, top, right, bottom with the last two exclusive, and the
  // anchor cell, which is filled in for a stamp and left at its default for other kinds.
  Preview preview;
};

void PrintTo(const PreviewCase& c, std::ostream* os) {
  *os << c.name;
}

class Previews : public testing::TestWithParam<PreviewCase> {};

TEST_P(Previews, CoverWhatTheGestureWouldCover) {
  const PreviewCase& c = GetParam();
  EditHistory history(fixture());
  GestureMachine machine(test_mapping);
  machine.set_brush({kBrushTile, c.stamp});
  // An empty path leaves the machine without a press, which tests what the brush alone previews.
  // Calling front() on it would be undefined.
  if (!c.path.empty()) {
    machine.press(history, {c.button, c.keys, c.path.front()});
    for (std::size_t i = 1; i < c.path.size(); ++i)
      machine.move(history, c.path[i]);
  }
  EXPECT_EQ(machine.preview(c.pointer), c.preview);
}

using Kind = Preview::Kind;

// A rectangle from (2, 2) to (4, -2) covers columns 2 to 4 and, once clipped, rows 0 to 2, hence
// {2, 0, 5, 3}. A stamp anchored at (6, 5) covers columns 5 to 7 and rows 4 to 5, hence {5, 4, 8,
// 6}. A rectangle under way takes the place of the stamp's own preview, while a stroke or a plain
// tile brush previews nothing.
INSTANTIATE_TEST_SUITE_P(
    Gestures, Previews,
    testing::Values(
        PreviewCase{"rectangle_clipped_to_the_grid",
                    Button::kLeft,
                    kShift,
                    {},
                    {cell(2, 2), cell(4, -2)},
                    GridPoint{4, 0},
                    {Kind::kRectangle, {2, 0, 5, 3}, {}}},
        PreviewCase{"capture_from_its_press",
                    Button::kLeft,
                    kBoth,
                    kStamp3x2,
                    {cell(3, 2), cell(1, 1)},
                    GridPoint{1, 1},
                    {Kind::kCapture, {1, 1, 4, 3}, {}}},
        PreviewCase{"pick_its_cell",
                    Button::kRight,
                    {},
                    {},
                    {cell(3, 3)},
                    GridPoint{3, 3},
                    {Kind::kPick, {3, 3, 4, 4}, {}}},
        PreviewCase{"pick_dragged_into_a_capture",
                    Button::kMiddle,
                    {},
                    {},
                    {cell(3, 3), cell(5, 1)},
                    GridPoint{5, 1},
                    {Kind::kCapture, {3, 1, 6, 4}, {}}},
        PreviewCase{"palette_pick_nothing", Button::kRight, {}, {}, {tile(7)}, std::nullopt, {}},
        PreviewCase{
            "stroke_nothing", Button::kLeft, {}, {}, {cell(3, 3), cell(4, 3)}, GridPoint{4, 3}, {}},
        PreviewCase{"stamp_under_the_pointer_clipped",
                    Button::kLeft,
                    {},
                    kStamp3x2,
                    {},
                    GridPoint{0, 0},
                    {Kind::kStamp, {0, 0, 2, 1}, {0, 0}}},
        PreviewCase{"stamp_while_it_is_put_down",
                    Button::kLeft,
                    {},
                    kStamp3x2,
                    {cell(5, 5), cell(6, 5)},
                    GridPoint{6, 5},
                    {Kind::kStamp, {5, 4, 8, 6}, {6, 5}}},
        PreviewCase{
            "stamp_with_the_pointer_away", Button::kLeft, {}, kStamp3x2, {}, std::nullopt, {}},
        PreviewCase{"stamp_hidden_by_a_rectangle",
                    Button::kLeft,
                    kShift,
                    kStamp3x2,
                    {cell(5, 5)},
                    GridPoint{5, 5},
                    {Kind::kRectangle, {5, 5, 6, 6}, {}}},
        PreviewCase{"tile_brush_nothing", Button::kLeft, {}, {}, {}, GridPoint{5, 5}, {}}),
    [](const testing::TestParamInfo<PreviewCase>& param) { return param.param.name; });

TEST(Preview, CodesAreTheStampsCellsWhereItWouldGoAndTheTileForARectangle) {
  EditHistory history(fixture());
  GestureMachine machine(test_mapping);
  machine.set_brush({kBrushTile, kStamp3x2});
  // Taken before the press, from the brush and the pointer alone. Cell (0, 0) lies under the
  // anchor, which is entry 1 * 3 + 1 = 4 of the stamp, code 5; the cell to its right is entry 5,
  // code 6.
  Preview stamp = machine.preview(GridPoint{0, 0});
  EXPECT_EQ(machine.preview_code(stamp, {0, 0}), 5);
  EXPECT_EQ(machine.preview_code(stamp, {1, 0}), 6);
  // What the preview shows is what the click then puts down.
  machine.press(history, {Button::kLeft, {}, cell(0, 0)});
  machine.release(history, cell(0, 0));
  for (GridPoint p : {GridPoint{0, 0}, GridPoint{1, 0}})
    EXPECT_EQ(history.level().cells[cell_index(p)], machine.preview_code(stamp, p));

  // Left unreleased so that the rectangle is still there to preview. It comes from the gesture, so
  // no pointer is needed, and its code is the brush's tile although the brush also holds a stamp.
  machine.press(history, {Button::kLeft, kShift, cell(4, 4)});
  EXPECT_EQ(machine.preview_code(machine.preview(std::nullopt), {4, 4}), kBrushTile);
}

// Cancelling: a stroke's cells go back, even its first; a fill, a rectangle or a capture that
// has not been released makes nothing; the rest of the drag does nothing up to the release.
struct CancelCase {
  std::string name;
  Button button;
  Modifiers keys;
  std::optional<Stamp> stamp;
  // Must hold at least the press. The release is left out because the test sends it after the
  // cancel.
  std::vector<Pointer> before;  // the press and the moves before the cancel
};

void PrintTo(const CancelCase& c, std::ostream* os) {
  *os << c.name;
}

class Cancels : public testing::TestWithParam<CancelCase> {};

TEST_P(Cancels, PutBackWhatWasPaintedAndIgnoreTheRestOfTheDrag) {
  const CancelCase& c = GetParam();
  EditHistory history(fixture());
  // Guards against a cancel that simply undoes the latest step: for a gesture that has painted
  // nothing, that would take this edit away.
  history.set_cell(cell_index({30, 30}), 7);  // a step before, which stays
  // A copy, taken after the edit above, so the 7 at (30, 30) belongs to what a cancel must
  // restore.
  const Level start = history.level();
  GestureMachine machine(test_mapping);
  machine.set_brush({kBrushTile, c.stamp});
  const Brush brush = machine.brush();
  machine.press(history, {c.button, c.keys, c.before.front()});
  for (std::size_t i = 1; i < c.before.size(); ++i)
    machine.move(history, c.before[i]);

  const Change put_back = machine.cancel(history);
  EXPECT_EQ(history.level(), start);
  // Not kNone: the button is still down, and the moves up to its release have to be swallowed
  // instead of starting something.
  EXPECT_EQ(machine.gesture(), Gesture::kIgnored);
  EXPECT_EQ(machine.preview(GridPoint{3, 3}), Preview{}) << "nothing to draw";
  // The cells reported for redrawing must already hold their old codes. For gestures that write at
  // their release the list may be empty, and the check then passes without comparing anything.
  for (std::uint16_t k : put_back.cells)
    EXPECT_EQ(history.level().cells[k], start.cells[k]);

  EXPECT_TRUE(machine.move(history, cell(9, 12)).empty());
  // Ends the ignored drag. The result must be empty in its three parts, and after this the machine
  // is back at kNone.
  GestureEnd end = machine.release(history, cell(9, 12));
  EXPECT_TRUE(end.change.empty());
  EXPECT_FALSE(end.picked);
  EXPECT_FALSE(end.captured);
  EXPECT_EQ(history.level(), start);
  // The one step is the edit made before the press.
  EXPECT_EQ(history.undo_count(), 1u) << "no step of its own";
  EXPECT_EQ(machine.brush(), brush);
  EXPECT_EQ(machine.gesture(), Gesture::kNone);
}

// Strokes and stamps have written to the level by the time they are cancelled, so they test the
// restoring. The others act at their release, so they test that the later release is ignored: the
// pick at (2, 3) would otherwise have changed the brush to 42.
INSTANTIATE_TEST_SUITE_P(
    Gestures, Cancels,
    testing::Values(
        CancelCase{"stroke_at_its_first_cell", Button::kLeft, {}, {}, {cell(4, 4)}},
        CancelCase{"stroke_mid_drag", Button::kLeft, {}, {}, {cell(1, 1), cell(8, 1), cell(8, 6)}},
        CancelCase{"pick_become_a_stroke", Button::kRight, {}, {}, {cell(1, 1), cell(3, 1)}},
        CancelCase{"stamp_mid_drag", Button::kLeft, {}, kStamp3x2, {cell(0, 0), cell(5, 5)}},
        CancelCase{"fill_before_its_release", Button::kLeft, kControl, {}, {cell(11, 11)}},
        CancelCase{"rectangle_mid_drag", Button::kLeft, kShift, {}, {cell(1, 1), cell(5, 5)}},
        CancelCase{"capture_mid_drag", Button::kLeft, kBoth, {}, {cell(1, 3), cell(5, 3)}},
        CancelCase{"pick_before_its_release", Button::kRight, {}, {}, {cell(2, 3)}}),
    [](const testing::TestParamInfo<CancelCase>& param) { return param.param.name; });

TEST(Gestures, ANewPressOrAFinishKeepsAStrokeAsOneStep) {
  EditHistory history(fixture());
  GestureMachine machine(test_mapping);
  machine.set_brush({kBrushTile, std::nullopt});
  machine.press(history, {Button::kLeft, {}, cell(1, 1)});
  machine.move(history, cell(2, 1));
  // The release never came: the next press ends the stroke where it stood.
  machine.press(history, {Button::kLeft, kShift, cell(5, 5)});
  // Both cells of the interrupted stroke count as one step, and the rectangle just started has
  // added none.
  EXPECT_EQ(history.undo_count(), 1u);
  EXPECT_EQ(history.level(), with({{1, 1, 9}, {2, 1, 9}}));
  EXPECT_EQ(machine.gesture(), Gesture::kRectangle);
  // Ends the gesture without a release, so the machine is idle again and the release further down
  // finds no press to belong to.
  machine.finish(history);
  EXPECT_EQ(machine.gesture(), Gesture::kNone);
  EXPECT_EQ(history.level(), with({{1, 1, 9}, {2, 1, 9}}))
      << "a rectangle not released fills nothing";

  EXPECT_TRUE(machine.release(history, cell(6, 6)).change.empty()) << "a release with no press";
}

TEST(Gestures, AReleaseSaysWhatItDid) {
  EditHistory history(fixture());
  GestureMachine machine(test_mapping);
  machine.set_brush({kBrushTile, std::nullopt});
  machine.press(history, {Button::kLeft, {}, cell(1, 1)});
  // Released two cells away with no move between, so the release has to paint the rest of the
  // line.
  GestureEnd stroke = machine.release(history, cell(3, 1));
  EXPECT_TRUE(stroke.stroke);
  // Indices are row * 32 + column, so (2, 1) is 34 and (3, 1) is 35. The press cell, 33, is not in
  // the list.
  EXPECT_EQ(stroke.change.cells, (std::vector<std::uint16_t>{34, 35}))
      << "the cells of the release";

  machine.press(history, {Button::kRight, {}, cell(5, 3)});
  GestureEnd pick = machine.release(history, cell(5, 3));
  EXPECT_FALSE(pick.stroke);
  // Row 3 still holds the fixture's codes, as the stroke above ran along row 1; column 5 there is
  // 45.
  EXPECT_EQ(pick.picked, std::optional<TileCode>(45));

  machine.press(history, {Button::kLeft, kBoth, cell(5, 3)});
  GestureEnd capture = machine.release(history, cell(6, 3));
  EXPECT_TRUE(capture.captured);
  // The result describes this release alone: the pick made just before must not show up in it.
  EXPECT_FALSE(capture.picked);
}

TEST(Brush, CopiesItsStampWhateverItsSizeAndTheWholeLevelForATile) {
  const Level level = fixture();
  // Without a stamp there is nothing smaller to copy, so the copy takes in the whole level.
  EXPECT_EQ(copied_stamp(Brush{kBrushTile, std::nullopt}, level), whole_level_stamp(level));
  // Taken or pasted, a stamp of one cell is a stamp: it copies itself.
  for (const Stamp& stamp : {Stamp{1, 1, {44}}, kStamp3x2})
    EXPECT_EQ(copied_stamp(Brush{kBrushTile, stamp}, level), stamp) << stamp.columns;
}

TEST(Brush, TurnsItsStampOrElseItsTile) {
  // With no stamp the tile code itself is turned, here from 13 to 14.
  EXPECT_EQ(turned(Brush{13, std::nullopt}, Turn::kClockwise), (Brush{14, std::nullopt}));
  // Mirroring reverses the codes within a row and keeps the rows in place: 1, 2, 3 becomes 3, 2, 1
  // and 4, 5, 6 becomes 6, 5, 4.
  EXPECT_EQ(turned(Brush{13, kStamp3x2}, Turn::kMirrorLeftRight),
            (Brush{13, Stamp{3, 2, {3, 2, 1, 6, 5, 4}}}))
      << "the tile stays while a stamp is the brush";
  // What a brush puts down is a stamp in both cases, so a plain tile is expected as the stamp made
  // from that tile.
  EXPECT_EQ((Brush{9, std::nullopt}).placed(), tile_stamp(9));
  EXPECT_EQ((Brush{9, kStamp3x2}).placed(), kStamp3x2);
}

}  // namespace
}  // namespace level
