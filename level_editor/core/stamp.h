// Stamps: a rectangle of cells taken from a level to be put down again elsewhere, mirrored or
// turned on the way, and carried between editors as plain text. Plain C++, no Qt; every front
// end (the window, the browser page) makes the same calls.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "level_editor/core/grid.h"
#include "level_editor/core/level.h"

namespace level {

// The largest stamp is the whole grid: 32 columns, 31 rows.
inline constexpr int kMaxStampColumns = kColumns;
inline constexpr int kMaxStampRows = kGridRows;

// A rectangle of codes, row by row from its top left corner; every code 0 to 63, the size
// within 1 x 1 and 32 x 31. A single tile is a stamp of 1 x 1.
struct Stamp {
  int columns = 1;
  int rows = 1;
  std::vector<TileCode> cells{kWall};

  TileCode at(int column, int row) const {
    return cells[static_cast<std::size_t>(row * columns + column)];
  }
  // The cell of the stamp that goes where the pointer is: its middle, rounded up and left, so a
  // single tile goes exactly under the pointer.
  GridPoint anchor() const { return {columns / 2, rows / 2}; }
  friend bool operator==(const Stamp&, const Stamp&) = default;
};

Stamp tile_stamp(TileCode code);
// The rectangle of `level` with corners `a` and `b`, in any order; corners off the grid are
// moved to its nearest cell, as a rectangle fill moves them.
Stamp capture_stamp(const Level& level, GridPoint a, GridPoint b);
// All 992 cells: what the clipboard carries when the brush is a single tile.
Stamp whole_level_stamp(const Level& level);

// The cells of the grid that a stamp put down with its anchor at `at` covers, the part off the
// grid dropped: columns [left, right) and rows [top, bottom). Empty when none is on the grid.
struct GridRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool empty() const { return left >= right || top >= bottom; }
  friend bool operator==(const GridRect&, const GridRect&) = default;
};
GridRect stamp_area(const Stamp& stamp, GridPoint at);
// The code that the stamp put down with its anchor at `at` gives `cell`, a cell of its area.
inline TileCode placed_code(const Stamp& stamp, GridPoint at, GridPoint cell) {
  const GridPoint anchor = stamp.anchor();
  return stamp.at(cell.column - at.column + anchor.column, cell.row - at.row + anchor.row);
}

// Mirrors and quarter turns. Tiles whose picture has a direction follow it: a quarter turn
// makes a horizontal door (13) vertical (14) and back. A dragon marker (60) stands at the lower
// left of the 2 x 2 area the dragon takes (it, the cell right of it and the two above): that
// area goes where the turn puts it but keeps its own four cells as they were, so the marker is
// at its lower left again. A marker whose area is not wholly inside the stamp turns as any
// tile does.
enum class Turn {
  kMirrorLeftRight,  // X
  kMirrorTopBottom,  // Y
  kClockwise,        // Z
  kAnticlockwise,    // Shift+Z
};
Stamp turned(const Stamp& stamp, Turn turn);

// The clipboard form, for people and forum posts as much as for programs:
//
//   DUNMARROW STAMP 3x2
//   02 02 02
//   02 00 02
//
// a first line naming the format and the size (columns x rows), then one line per row of
// two-digit decimal codes separated by spaces. stamp_text writes exactly that, each line
// ending in "\n".
std::string stamp_text(const Stamp& stamp);

// Reads that form back. Tolerates what a mail or a forum does to text: blank lines before and
// after, spaces or tabs around and between the codes, "\r\n" line ends, any case in the first
// line. Refuses anything else, with one sentence (no full stop) that says what is wrong: a first
// line of another form, a size outside 1x1 to 32x31, too few or too many rows or codes, a
// code that is not two digits from 00 to 63, text of more than 64 KiB.
struct StampTextError {
  std::string problem;
};
std::variant<Stamp, StampTextError> parse_stamp_text(std::string_view text);

}  // namespace level
