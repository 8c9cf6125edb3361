/*
 * Turns a press, moves and a release of the pointer into calls on an EditHistory. press asks
 * mapping_ which gesture starts and which one a drag turns it into; move paints strokes as they
 * go, while fills, rectangles, picks and captures take effect in release. The brush is shared by
 * all of them, and a pick or a capture changes it. The history is passed into each call that may
 * edit, so one gesture must be given the same one throughout.
 */
#include "level_editor/core/gesture.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace level {

namespace {

// Both in increasing order, as a Change lists them; a cell in both once.
void merge_into(Change& into, const Change& more) {
  if (more.cells.empty()) {
    into.header = into.header || more.header;
    return;
  }
  std::vector<std::uint16_t> cells;
  cells.reserve(into.cells.size() + more.cells.size());
  // set_union needs both lists sorted, which stroke_to sees to, and its output is sorted again.
  std::set_union(into.cells.begin(), into.cells.end(), more.cells.begin(), more.cells.end(),
                 std::back_inserter(cells));
  into.cells = std::move(cells);
  into.header = into.header || more.header;
}

GridRect rectangle(GridPoint a, GridPoint b) {
  a = nearest_on_grid(a);
  b = nearest_on_grid(b);
  // The right and bottom edges are exclusive, hence the + 1: corners (5,3) and (2,3) give columns
  // 2 to 6 and rows 3 to 4.
  return {std::min(a.column, b.column), std::min(a.row, b.row), std::max(a.column, b.column) + 1,
          std::max(a.row, b.row) + 1};
}

}  // namespace

Stamp copied_stamp(const Brush& brush, const Level& level) {
  return brush.stamp ? *brush.stamp : whole_level_stamp(level);
}

Brush turned(const Brush& brush, Turn turn) {
  Brush result = brush;
  if (result.stamp)
    result.stamp = turned(*result.stamp, turn);
  else
    result.tile = turned(tile_stamp(result.tile), turn).cells.front();
  return result;
}

Change GestureMachine::press(EditHistory& history, const Press& press) {
  // If the last release never came, its stroke is closed as a step of its own before the new
  // gesture begins.
  finish(history);
  const GestureStart start = mapping_(press, brush_);
  gesture_ = start.gesture;
  dragged_ = start.dragged;
  from_pick_ = false;
  press_ = last_ = press.at;
  if (gesture_ == Gesture::kStroke || gesture_ == Gesture::kStamp)
    return begin_stroke(history, press.at);
  return {};
}

Change GestureMachine::move(EditHistory& history, Pointer at) {
  Change change;
  switch (gesture_) {
    case Gesture::kPick:
    case Gesture::kFill:
      // Until the pointer leaves the cell or palette tile it pressed, the gesture can still end as
      // a click.
      if (off_press(at))
        change = become(history, dragged_, at);
      break;
    case Gesture::kStroke:
    case Gesture::kStamp:
      if (at.cell != last_.cell)
        change = history.stroke_to(at.cell);
      break;
    case Gesture::kNone:
    case Gesture::kRectangle:
    case Gesture::kCapture:
    case Gesture::kIgnored:
      break;
  }
  last_ = at;
  return change;
}

GestureEnd GestureMachine::release(EditHistory& history, Pointer at) {
  GestureEnd end;
  // Released off the press with no move reported in between: as if the move had come.
  if ((gesture_ == Gesture::kPick || gesture_ == Gesture::kFill) && off_press(at)) {
    end.change = become(history, dragged_, at);
    // become has already painted up to this cell, so the stroke case below must not send it again.
    // The switch then acts on the gesture just taken on.
    last_ = at;
  }
  switch (gesture_) {
    case Gesture::kPick:
      end.picked = pick(history.level());
      break;
    case Gesture::kStroke:
    case Gesture::kStamp:
      if (at.cell != last_.cell)
        merge_into(end.change, history.stroke_to(at.cell));
      end.stroke = true;
      break;
    case Gesture::kRectangle:
      end.change = history.fill_rectangle(press_.cell, at.cell, brush_.tile);
      break;
    case Gesture::kFill:
      end.change = history.flood_fill(press_.cell, brush_.tile);
      break;
    case Gesture::kCapture:
      // A pick dragged away and brought back is a click after all.
      if (from_pick_ && !off_press(at)) {
        end.picked = pick(history.level());
      } else {
        // Only the stamp is replaced; the brush keeps its tile.
        brush_.stamp = capture_stamp(history.level(), press_.cell, at.cell);
        end.captured = true;
      }
      break;
    case Gesture::kNone:
    case Gesture::kIgnored:
      break;
  }
  last_ = at;
  // Ends the stroke and so makes its step; end.change was gathered above because end_stroke
  // returns nothing.
  finish(history);
  return end;
}

Change GestureMachine::cancel(EditHistory& history) {
  Change change = history.cancel_stroke();
  // The button may still be down, so the rest of the gesture is ignored until the next press or
  // release.
  if (gesture_ != Gesture::kNone)
    gesture_ = Gesture::kIgnored;
  return change;
}

void GestureMachine::finish(EditHistory& history) {
  if (history.stroke_open())
    history.end_stroke();
  gesture_ = Gesture::kNone;
}

Preview GestureMachine::preview(std::optional<GridPoint> pointer) const {
  switch (gesture_) {
    case Gesture::kRectangle:
      return {Preview::Kind::kRectangle, rectangle(press_.cell, last_.cell), {}};
    case Gesture::kCapture:
      return {Preview::Kind::kCapture, rectangle(press_.cell, last_.cell), {}};
    case Gesture::kPick:
      // A press on the palette has no grid cell to outline.
      if (press_.palette_tile >= 0)
        return {};
      return {Preview::Kind::kPick, rectangle(press_.cell, press_.cell), {}};
    case Gesture::kNone:
    case Gesture::kStamp:
      if (!brush_.stamp || !pointer)
        return {};
      return {Preview::Kind::kStamp, stamp_area(*brush_.stamp, *pointer), *pointer};
    case Gesture::kStroke:
    case Gesture::kFill:
    case Gesture::kIgnored:
      break;
  }
  return {};
}

TileCode GestureMachine::preview_code(const Preview& preview, GridPoint cell) const {
  if (preview.kind == Preview::Kind::kStamp && brush_.stamp)
    return placed_code(*brush_.stamp, preview.at, cell);
  return brush_.tile;
}

bool GestureMachine::off_press(const Pointer& at) const {
  // A press on the palette is compared by tile and one on the grid by cell, since only one of the
  // two says where it began.
  if (press_.palette_tile >= 0)
    return at.palette_tile != press_.palette_tile;
  return at.cell != press_.cell;
}

Change GestureMachine::become(EditHistory& history, Gesture next, const Pointer& at) {
  // Must be read before gesture_ is overwritten. It lets release treat a pick dragged out and back
  // as a click.
  from_pick_ = next == Gesture::kCapture && gesture_ == Gesture::kPick;
  gesture_ = next;
  if (next == Gesture::kStroke || next == Gesture::kStamp) {
    // The stroke starts at the press and not at the current pointer, so the pressed cell is
    // painted too.
    Change change = begin_stroke(history, press_);
    if (at.cell != press_.cell)
      merge_into(change, history.stroke_to(at.cell));
    return change;
  }
  return {};
}

Change GestureMachine::begin_stroke(EditHistory& history, const Pointer& at) {
  history.begin_stroke(brush_.placed());
  return history.stroke_to(at.cell);
}

std::optional<TileCode> GestureMachine::pick(const Level& level) {
  std::optional<TileCode> tile;
  if (press_.palette_tile >= 0)
    tile = static_cast<TileCode>(press_.palette_tile);
  else if (on_grid(press_.cell))
    tile = level.cells[cell_index(press_.cell)];
  // Picking a tile also drops the stamp. A press off both grid and palette picks nothing and
  // leaves the brush as it was.
  if (tile)
    brush_ = {*tile, std::nullopt};
  return tile;
}

}  // namespace level
