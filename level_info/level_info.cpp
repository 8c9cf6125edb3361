/*
 * Builds the information window's text from a level, a pointer cell and a brush: one line each for
 * pointer and brush, then one for each warning lint gives on the level's serialized form.
 */
#include "level_info/level_info.h"

#include "level_editor/core/tiles.h"
#include "rom_common/lint.h"

namespace info {

namespace {

std::string tile_text(level::TileCode code) {
  // parse_level keeps bytes above 63, so a cell may hold one; it is named as floor here, which
  // also keeps the index within 0 to 63.
  code = level::editor_cell(code);
  return "\"" + std::string(level::kTileNames[code]) + "\" (" + std::to_string(code) + ")";
}

}  // namespace

LevelInfo level_info(const level::Level& level, std::optional<level::GridPoint> pointer,
                     const level::Stamp& brush, bool is_stamp) {
  LevelInfo info;
  if (pointer && level::on_grid(*pointer)) {
    info.pointer = "Pointer: row " + std::to_string(pointer->row + 1) + ", column " +
                   std::to_string(pointer->column) + ", " +
                   tile_text(level.cells[level::cell_index(*pointer)]);
  } else {
    info.pointer = "Pointer: off the grid";
  }
  if (is_stamp) {
    info.brush = "Brush: a stamp of " + std::to_string(brush.columns) + " x " +
                 std::to_string(brush.rows) + " cells";
  } else {
    // front() on an empty vector is undefined, so a brush without cells reads as floor.
    info.brush = "Brush: " + tile_text(brush.cells.empty() ? level::kFloor : brush.cells.front());
  }
  level::LevelFile bytes = level::serialize_level(level);
  for (const rom::LintWarning& warning : rom::lint_level(bytes))
    info.problems.push_back(warning.text);
  return info;
}

}  // namespace info
