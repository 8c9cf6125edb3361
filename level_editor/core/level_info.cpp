/*
 * Builds the pointer, brush and problem lines afresh on each call. The two tile lines map codes
 * through editor_cell, while lint gets the serialized bytes, so it still sees cells above 63 that
 * the pointer line shows as floor.
 */
#include "level_editor/core/level_info.h"

#include "level_editor/core/tiles.h"
#include "rom_common/lint.h"

namespace level {

namespace {

std::string tile_text(TileCode code) {
  // kTileNames has 64 entries, so a raw cell byte of 64 or more has to become floor before it is
  // used as an index.
  code = editor_cell(code);
  return "\"" + std::string(kTileNames[code]) + "\" (" + std::to_string(code) + ")";
}

}  // namespace

LevelInfo level_info(const Level& level, std::optional<GridPoint> pointer, const Stamp& brush,
                     bool is_stamp) {
  LevelInfo info;
  if (pointer && on_grid(*pointer)) {
    info.pointer = "Pointer: row " + std::to_string(pointer->row + 1) + ", column " +
                   std::to_string(pointer->column) + ", " +
                   tile_text(level.cells[cell_index(*pointer)]);
  } else {
    info.pointer = "Pointer: off the grid";
  }
  if (is_stamp) {
    info.brush = "Brush: a stamp of " + std::to_string(brush.columns) + " x " +
                 std::to_string(brush.rows) + " cells";
  } else {
    info.brush = "Brush: " + tile_text(brush.cells.empty() ? kFloor : brush.cells.front());
  }
  LevelFile bytes = serialize_level(level);
  for (const rom::LintWarning& warning : rom::lint_level(bytes))
    info.problems.push_back(warning.text);
  return info;
}

}  // namespace level
