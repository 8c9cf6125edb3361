// The column plan of the maze encoder: which cells column runs will write. Internal to
// maze_packer.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

#include "level_editor/core/level.h"
#include "maze_packer/target_grid.h"

namespace packer::detail {

// Which cells column runs will write, decided before the row coding. A column run of value v
// and length k at cell p writes p, p - 32, ..., p - 32(k - 1); it is planned only where all of
// those cells are meant to hold v, so whatever a column run overwrites ends up right. The
// cells above the bottom one are "don't care" for the row coder, as a later column run puts v
// into them whatever it wrote; the bottom cell must be written by the column opcode itself,
// and no row run may pass over it.
struct ColumnPlan {
  std::bitset<rom::kGridCells> dont_care;
  // Non-zero at the bottom cell of a planned column run: its length.
  std::array<std::uint8_t, rom::kGridCells> column_length{};

  bool empty() const { return dont_care.none(); }
};

// Plans column runs of `value` over its vertical runs of at least two cells, inside rows 1 to
// 31, and adds them to the plan. Values other than wall are written by a run-shape pattern
// entry, whose column runs have even lengths. A segment is kept only when the cells it frees
// merge at least as many row runs as the column opcodes it costs.
void plan_columns(const Target& target, level::TileCode value, ColumnPlan& plan);

}  // namespace packer::detail
