// The editing model of the maze editor: a level (its 992 cells and header bytes 0 to 6) and the
// history of the steps that changed it, for undo and redo. Plain C++, no Qt, so any front end
// can share it: a window maps its mouse and keys to these calls and repaints what they report.
//
// Every operation is one step, and an operation that changes nothing makes none (so it keeps
// the steps that could be redone). A new step after an undo drops the steps that could have
// been redone. A step stores only the cells and header bytes it changed, before and after.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "level_editor/core/grid.h"
#include "level_editor/core/level.h"
#include "level_editor/core/stamp.h"

namespace level {

// The header bytes the editor holds: 0 to 6. Bytes 7 to 10 are always zero in the history.
inline constexpr std::size_t kEditedHeaderBytes = 7;

// What one call changed, for the front end to show: the cells whose code changed, in
// increasing order, and whether any header byte changed.
struct Change {
  std::vector<std::uint16_t> cells;
  bool header = false;
  bool empty() const { return cells.empty() && !header; }
};

class EditHistory {
 public:
  // Starts from `start` (normalised as replace() does) with no step to undo.
  explicit EditHistory(const Level& start = {});

  // The level as it now stands: every cell 0 to 63, header bytes 7 to 10 zero.
  const Level& level() const { return level_; }

  // A code above 63 is taken as floor, as the editor takes such a byte from a file.
  Change set_cell(std::size_t cell, TileCode code);
  // Every cell of the rectangle with corners `a` and `b`, in any order. Corners outside the
  // grid are moved to its nearest cell.
  Change fill_rectangle(GridPoint a, GridPoint b, TileCode code);
  // The 4-connected region of cells holding the start cell's code (cells that touch only at a
  // corner are not connected). Nothing when `start` is off the grid or the region already
  // holds `code`.
  Change flood_fill(GridPoint start, TileCode code);
  // Header bytes 0 to 6 from `header`; bytes 7 to 10 stay zero.
  Change set_header(const LevelHeader& header);
  // The whole level (Load, Clear): cells above 63 become floor, header bytes 7 to 10 zero.
  Change replace(const Level& level);
  // The stamp with its anchor at `at` (see stamp_area); the part off the grid is dropped.
  Change place_stamp(const Stamp& stamp, GridPoint at);

  // A stroke: the cells along a pointer path, painted as the pointer moves and made one step
  // when it ends. begin_stroke starts one with `code` (ending any stroke still open); each
  // stroke_to paints the straight grid line from the previous point (the first point paints
  // itself), so a fast move leaves no gap. Points off the grid paint nothing, and the line
  // goes on when the path comes back. Coordinates beyond +-4096 are clamped.
  // With a stamp, each point of the line puts the stamp down with its anchor there (whatever
  // part of it lies on the grid), a later placement over an earlier one.
  void begin_stroke(TileCode code);
  void begin_stroke(const Stamp& stamp);
  Change stroke_to(GridPoint point);
  // Makes the stroke one step (none when it changed nothing).
  void end_stroke();
  // Puts back what the stroke painted; no step is made.
  Change cancel_stroke();
  bool stroke_open() const { return stroke_open_; }

  bool can_undo() const { return done_ > 0; }
  bool can_redo() const { return done_ < steps_.size(); }
  // Each moves by one whole step; nothing when there is none. Both end an open stroke first.
  Change undo();
  Change redo();
  std::size_t undo_count() const { return done_; }
  std::size_t redo_count() const { return steps_.size() - done_; }

  // Whether the level differs from the one last marked as saved: the level the history started
  // with, until mark_saved is called. Undoing back to that level counts as no change.
  bool changed_since_saved() const { return level_ != saved_; }
  // The level as it now stands is what the user's file holds (after a Load or a Save).
  void mark_saved() { saved_ = level_; }

  // The bytes the history holds for its steps, capacity included.
  std::size_t memory_bytes() const;

 private:
  struct CellChange {
    std::uint16_t cell;
    TileCode before;
    TileCode after;
  };
  using HeaderBytes = std::array<std::uint8_t, kEditedHeaderBytes>;
  struct Step {
    std::uint32_t first;  // into changes_
    std::uint32_t count;
    bool header;
    HeaderBytes header_before;
    HeaderBytes header_after;
  };

  // Records one step from `changes` (cells in increasing order) and an optional header change
  // already applied to level_; returns what it changed.
  Change commit(std::vector<CellChange> changes, const HeaderBytes* header_before);
  // Paints `code` into the cells listed, all of them one step.
  Change paint(const std::vector<std::uint16_t>& cells, TileCode code);
  // A stroke's stamp with its anchor at `p`; adds the cells that changed to `change`.
  void paint_point(GridPoint p, Change& change);
  // Puts the step's cells and header to their state after it (forward) or before it.
  Change replay(const Step& step, bool forward);
  HeaderBytes edited_header() const;
  void set_edited_header(const HeaderBytes& bytes);

  Level level_;
  std::vector<Step> steps_;
  std::vector<CellChange> changes_;  // the cell changes of all steps, step after step
  std::size_t done_ = 0;             // steps_[0, done_) are done, the rest can be redone

  Level saved_;

  bool stroke_open_ = false;
  Stamp stroke_stamp_;
  bool stroke_has_point_ = false;
  GridPoint stroke_last_;
  // Each cell the stroke changed, once, with its code before the stroke; `after` is filled in
  // when the stroke ends, since a stamp may paint a cell more than once.
  std::vector<CellChange> stroke_changes_;
  std::array<bool, kCellCount> stroke_touched_{};
};

}  // namespace level
