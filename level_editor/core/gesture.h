// Editing by pointer: a press, the moves and the release of one button, with the keys held,
// become a stroke, a rectangle, a fill, a pick, a stamp taken or a stamp put down, made into
// steps of an EditHistory. Plain C++, no Qt: each front end says through a small mapping which
// gesture its buttons and keys start, feeds the pointer's cells in, and draws the preview.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "level_editor/core/edit_history.h"
#include "level_editor/core/grid.h"
#include "level_editor/core/level.h"
#include "level_editor/core/stamp.h"

namespace level {

// What the pointer puts down: a tile, and a stamp once one is taken or pasted. Rectangles and
// fills always paint the tile.
struct Brush {
  TileCode tile = kWall;
  std::optional<Stamp> stamp;

  // What a stroke or a single placement puts down: the stamp, or else the tile.
  Stamp placed() const { return stamp ? *stamp : tile_stamp(tile); }
  friend bool operator==(const Brush&, const Brush&) = default;
};

// What the clipboard carries: the stamp taken or pasted, whatever its size (a stamp of 1 x 1
// too); with a tile as the brush, picked or chosen, the whole level.
Stamp copied_stamp(const Brush& brush, const Level& level);
// The stamp, or the tile when there is none, turned as `turned` turns a stamp.
Brush turned(const Brush& brush, Turn turn);

enum class Gesture : std::uint8_t {
  kNone,       // no button held, or a press that started nothing
  kPick,       // a click takes the tile under the pointer (a cell, or a palette tile) as the brush
  kStroke,     // the brush's tile painted along the pointer's path, one step at the release
  kRectangle,  // the rectangle from the press to the release filled with the brush's tile
  kFill,       // a flood fill with the brush's tile from the press cell, at the release
  kCapture,    // the rectangle from the press to the release taken as the stamp
  kStamp,      // the stamp put down along the pointer's path, one step at the release
  kIgnored,    // cancelled, or moved off where it had to stay: nothing up to the release
};

enum class Button : std::uint8_t { kLeft, kMiddle, kRight, kOther };

// Control stands for Command on a Mac, where the front end takes it so.
struct Modifiers {
  bool shift = false;
  bool control = false;
};

// Where the pointer is: a cell of the grid, which may lie off it (row -1 is the wall row), and
// the palette tile under it, for a front end whose palette the gestures reach.
struct Pointer {
  GridPoint cell;
  int palette_tile = -1;  // 0 to 63, or -1 for none
  friend bool operator==(const Pointer&, const Pointer&) = default;
};

struct Press {
  Button button = Button::kLeft;
  Modifiers keys;
  Pointer at;
};

// What a press starts, as a front end maps it. A pick or a fill is bound to where it was
// pressed (its cell, or its palette tile); leaving that, it becomes `dragged`: kStroke paints
// from the press cell on, kCapture takes a rectangle (and picks after all if released back on
// the press cell), kFill stays a fill of the press cell, kIgnored does nothing more.
struct GestureStart {
  Gesture gesture = Gesture::kNone;
  Gesture dragged = Gesture::kIgnored;
};
using GestureMapping = GestureStart (*)(const Press& press, const Brush& brush);

// What the gesture would cover if it ended now, for the front end to draw: the rectangle of a
// rectangle, a capture or a pick's cell, or the stamp where it would go (with its anchor at
// `at`). `area` is on the grid: the part off it is dropped.
struct Preview {
  enum class Kind : std::uint8_t { kNone, kPick, kRectangle, kCapture, kStamp };
  Kind kind = Kind::kNone;
  GridRect area;
  GridPoint at;
  friend bool operator==(const Preview&, const Preview&) = default;
};

// What a release did.
struct GestureEnd {
  Change change;                   // the cells it changed now (a stroke's were changed as it went)
  bool stroke = false;             // a stroke or a stamp's path ended: it is one step now
  std::optional<TileCode> picked;  // a pick: the tile that is the brush now
  bool captured = false;           // a capture: the stamp is the brush now
};

class GestureMachine {
 public:
  explicit GestureMachine(GestureMapping mapping) : mapping_(mapping) {}

  const Brush& brush() const { return brush_; }
  void set_brush(Brush brush) { brush_ = std::move(brush); }

  // Every call takes the history the gesture edits; a gesture runs on one history from its
  // press to its end.
  // Ends any gesture still open (as finish does), then starts what the mapping says. A stroke
  // or a stamp paints the press cell at once: that cell too is put back by a cancel.
  Change press(EditHistory& history, const Press& press);
  Change move(EditHistory& history, Pointer at);
  GestureEnd release(EditHistory& history, Pointer at);
  // A second finger, a long press, Escape: puts back what a stroke painted, and the gesture does
  // nothing more up to its release. No step is made.
  Change cancel(EditHistory& history);
  // Ends the gesture where it stands, before another edit or instead of a release that will
  // not come: a stroke keeps what it painted as one step; nothing else is done.
  void finish(EditHistory& history);

  Gesture gesture() const { return gesture_; }
  // Where the pointer last was in this gesture, or where the last one ended.
  const Pointer& last() const { return last_; }

  // The preview: during a rectangle, a capture or a pick of a cell, its area; with no gesture
  // or while a stamp is put down, the stamp with its anchor at `pointer` (none without one).
  Preview preview(std::optional<GridPoint> pointer) const;
  // The code the preview shows at `cell` of its area: the brush's tile for a rectangle, the
  // stamp's cell for a stamp.
  TileCode preview_code(const Preview& preview, GridPoint cell) const;

 private:
  bool off_press(const Pointer& at) const;
  // The gesture becomes `next`, the pointer now `at`; a stroke starts from the press cell.
  Change become(EditHistory& history, Gesture next, const Pointer& at);
  Change begin_stroke(EditHistory& history, const Pointer& at);
  // The press's palette tile or cell as the brush; nothing off the grid.
  std::optional<TileCode> pick(const Level& level);

  GestureMapping mapping_;
  Brush brush_;
  Gesture gesture_ = Gesture::kNone;
  Gesture dragged_ = Gesture::kIgnored;
  bool from_pick_ = false;  // a capture that a pick became when dragged
  Pointer press_;
  Pointer last_;
};

}  // namespace level
