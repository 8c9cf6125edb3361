#include "maze_packer/column_plan.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace packer::detail {
namespace {

using level::kColumns;
using level::kWall;
using level::TileCode;
using rom::kFirstLevelCell;
using rom::kGridCells;
using rom::kShortRun;

struct Chunk {
  std::size_t bottom;
  int length;
};

// All column runs of one value in one column segment: a vertical run of cells of that value.
struct Segment {
  std::vector<Chunk> chunks;
};

// Calls use(p) for each cell that the chunk's column run frees for the row coder: the cells
// above its bottom one.
template <class Use>
void for_each_freed_cell(const Chunk& chunk, Use use) {
  for (int j = 1; j < chunk.length; ++j) {
    std::size_t p = chunk.bottom - static_cast<std::size_t>(kColumns * j);
    if (p >= kFirstLevelCell) {
      use(p);
    }
  }
}

}  // namespace

void plan_columns(const Target& target, TileCode value, ColumnPlan& plan) {
  const bool wall = value == kWall;
  auto holds = [&](std::size_t p) {
    return p >= kFirstLevelCell && p < kGridCells && target[p] == value;
  };

  std::vector<Segment> segments;
  for (int column = 0; column < kColumns; ++column) {
    int row = 1;
    while (row < level::kRows) {
      if (!holds(static_cast<std::size_t>(row * kColumns + column))) {
        ++row;
        continue;
      }
      int top = row;
      while (row < level::kRows && holds(static_cast<std::size_t>(row * kColumns + column))) {
        ++row;
      }
      int bottom = row - 1;
      // A bottom cell inside a long horizontal run is cheaper to leave to the wall rows.
      auto in_long_run = [&](int r) {
        std::size_t p = static_cast<std::size_t>(r * kColumns + column);
        return holds(p - 1) && holds(p + 1) && (holds(p - 2) || holds(p + 2));
      };
      while (bottom > top && in_long_run(bottom)) {
        --bottom;
      }

      Segment segment;
      int next_bottom = bottom;
      while (next_bottom >= top) {
        int length = std::min(kShortRun, next_bottom - top + 1);
        if (!wall) {
          length &= ~1;
        }
        if (length < 2) {
          break;
        }
        segment.chunks.push_back(
            {static_cast<std::size_t>(next_bottom * kColumns + column), length});
        next_bottom -= length;
      }
      if (!segment.chunks.empty()) {
        segments.push_back(std::move(segment));
      }
    }
  }

  // The value's horizontal runs in stream order (they go on across row ends): a run whose
  // cells are all "don't care" no longer splits the row run around it.
  std::vector<bool> kept(segments.size(), true);
  std::array<int, kGridCells> owner;  // segment whose chunk frees the cell, or -1
  for (;;) {
    owner.fill(-1);
    for (std::size_t s = 0; s < segments.size(); ++s) {
      if (!kept[s]) {
        continue;
      }
      for (const Chunk& chunk : segments[s].chunks) {
        for_each_freed_cell(chunk, [&](std::size_t p) { owner[p] = static_cast<int>(s); });
      }
    }
    std::vector<int> gain(segments.size(), 0);
    std::size_t p = kFirstLevelCell;
    while (p < kGridCells) {
      if (!holds(p)) {
        ++p;
        continue;
      }
      std::size_t end = p;
      bool freed = true;
      while (holds(end)) {
        freed = freed && owner[end] >= 0;
        ++end;
      }
      if (freed) {
        // Credit each segment that takes part once for this run.
        std::vector<int> seen;
        for (std::size_t q = p; q < end; ++q) {
          if (std::find(seen.begin(), seen.end(), owner[q]) == seen.end()) {
            seen.push_back(owner[q]);
            ++gain[static_cast<std::size_t>(owner[q])];
          }
        }
      }
      p = end;
    }
    bool changed = false;
    for (std::size_t s = 0; s < segments.size(); ++s) {
      if (kept[s] && gain[s] < static_cast<int>(segments[s].chunks.size())) {
        kept[s] = false;
        changed = true;
      }
    }
    if (!changed) {
      break;
    }
  }

  for (std::size_t s = 0; s < segments.size(); ++s) {
    if (!kept[s]) {
      continue;
    }
    for (const Chunk& chunk : segments[s].chunks) {
      plan.column_length[chunk.bottom] = static_cast<std::uint8_t>(chunk.length);
      for_each_freed_cell(chunk, [&](std::size_t p) { plan.dont_care.set(p); });
    }
  }
}

}  // namespace packer::detail
