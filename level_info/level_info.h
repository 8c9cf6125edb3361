// What the maze editor's information window says about the level being drawn: the cell under
// the pointer, the brush, and the level's problems as CHIP_CHECK lint finds them. Plain C++,
// no Qt; a front end shows the lines as they are.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "level_editor/core/grid.h"
#include "level_editor/core/level.h"
#include "level_editor/core/stamp.h"

namespace info {

struct LevelInfo {
  std::string pointer;                // "Pointer: row 5, column 3, \"Wall\" (2)"
  std::string brush;                  // "Brush: \"Key\" (53)" or "Brush: a stamp of 3 x 2 cells"
  std::vector<std::string> problems;  // lint's warnings, "row 5, column 3: ..." for a cell
};

// `pointer` is the grid cell under the pointer (row 0 is the maze's row 1, as lint counts), or
// nothing when the pointer is off the grid. `brush` is the brush as a stamp; `is_stamp` tells a
// stamp (even one of 1 x 1) from a single tile.
LevelInfo level_info(const level::Level& level, std::optional<level::GridPoint> pointer,
                     const level::Stamp& brush, bool is_stamp);

}  // namespace info
