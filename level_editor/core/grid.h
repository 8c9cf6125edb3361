// Cells by their place on the grid of the editor. Plain C++, no Qt.
#pragma once

#include <algorithm>
#include <cstddef>

#include "level_editor/core/level.h"

namespace level {

// A cell by its place on the grid: column 0 to 31, row 0 to 30, cell index row * 32 + column
// (row 0 here is the maze's row 1: the wall row above it is not part of the grid). Points
// outside the grid are allowed where a call says so.
struct GridPoint {
  int column = 0;
  int row = 0;
  friend bool operator==(const GridPoint&, const GridPoint&) = default;
};

inline constexpr int kGridRows = static_cast<int>(kCellCount) / kColumns;  // 31
// A picture of the whole maze shows its wall row above the grid: grid row r is its row
// r + kWallRows.
inline constexpr int kWallRows = kRows - kGridRows;

constexpr bool on_grid(GridPoint p) {
  return p.column >= 0 && p.column < kColumns && p.row >= 0 && p.row < kGridRows;
}
// The cell of the grid nearest to `p`: a point off the grid moved to its edge.
constexpr GridPoint nearest_on_grid(GridPoint p) {
  return {std::clamp(p.column, 0, kColumns - 1), std::clamp(p.row, 0, kGridRows - 1)};
}
constexpr std::size_t cell_index(GridPoint p) {
  return static_cast<std::size_t>(p.row * kColumns + p.column);
}
constexpr GridPoint grid_point(std::size_t cell) {
  return {static_cast<int>(cell) % kColumns, static_cast<int>(cell) / kColumns};
}

}  // namespace level
