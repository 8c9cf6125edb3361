#include "rom_common/maze_encoder.h"

#include <algorithm>
#include <bitset>
#include <optional>
#include <vector>

#include "rom_common/maze_stream.h"

namespace rom {
namespace {

using level::kFloor;
using level::kWall;
using level::TileCode;

constexpr std::size_t kStart = kFirstLevelCell;  // 32
constexpr std::size_t kEnd = kGridCells;         // 1024
// Room past the last cell, so run look-ups never need a bound check.
constexpr std::size_t kSpan = kEnd + 40;
constexpr int kColumns = level::kColumns;

constexpr std::uint8_t kPatternOp = 0x40;
constexpr std::uint8_t kRepeatOp = 0x80;
constexpr std::uint8_t kWallRowOp = 0xA0;
constexpr std::uint8_t kWallColumnOp = 0xB0;
constexpr std::uint8_t kFloorRowOp = 0xC0;
constexpr std::uint8_t kFloorRowWallOp = 0xE0;

constexpr int kShortRun = 16;  // pattern, wall row and wall column lengths
constexpr int kLongRun = 32;   // repeat, floor row and floor row and wall lengths

constexpr int shape_of(std::uint8_t entry) { return entry >> 6; }
constexpr TileCode tile_of(std::uint8_t entry) { return entry & 0x3F; }
constexpr std::uint8_t make_entry(int shape, TileCode tile) {
  return static_cast<std::uint8_t>(shape << 6 | tile);
}

// A table entry the row coder never gains from: shape-0 wall runs are beaten by the wall row and
// wall column opcodes. It fills unused slots, and its tile makes "wall" a possible first last
// tile.
constexpr std::uint8_t kIdleEntry = make_entry(0, kWall);

// The grid the stream must produce; cells past the end hold a value no cell can hold, so no run
// ever reaches past cell 1023.
using Target = std::array<std::uint8_t, kSpan>;
constexpr std::uint8_t kNoCell = 0xFF;

Target make_target(const level::Cells& cells) {
  Target target;
  target.fill(kNoCell);
  std::copy(cells.begin(), cells.end(), target.begin() + kStart);
  return target;
}

// Which cells column runs will write, decided before the row coding. A column run of value v
// and length k at cell p writes p, p - 32, ..., p - 32(k - 1); it is planned only where all of
// those cells are meant to hold v, so whatever a column run overwrites ends up right. The
// cells above the bottom one are "don't care" for the row coder, as a later column run puts v
// into them whatever it wrote; the bottom cell must be written by the column opcode itself,
// and no row run may pass over it.
struct ColumnPlan {
  std::bitset<kEnd> dont_care;
  std::array<std::uint8_t, kEnd> column_length{};  // non-zero: the column run that starts here

  bool empty() const { return dont_care.none(); }
};

struct Chunk {
  std::size_t bottom;
  int length;
};

// All column runs of one value in one column segment: a vertical run of cells of that value.
struct Segment {
  std::vector<Chunk> chunks;
};

// Plans column runs of `value` over its vertical runs of at least two cells, inside rows 1 to
// 31. Values other than wall are written by a shape-0 pattern entry, whose column runs have
// even lengths. A segment is kept only when the cells it frees merge at least as many row runs as the column
// opcodes it costs.
void plan_columns(const Target& target, TileCode value, ColumnPlan& plan) {
  const bool wall = value == kWall;
  auto holds = [&](std::size_t p) { return p >= kStart && p < kEnd && target[p] == value; };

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
      while (bottom > top && in_long_run(bottom)) --bottom;

      Segment segment;
      int next_bottom = bottom;
      while (next_bottom >= top) {
        int length = std::min(kShortRun, next_bottom - top + 1);
        if (!wall) length &= ~1;
        if (length < 2) break;
        segment.chunks.push_back({static_cast<std::size_t>(next_bottom * kColumns + column),
                                  length});
        next_bottom -= length;
      }
      if (!segment.chunks.empty()) segments.push_back(std::move(segment));
    }
  }

  // The value's horizontal runs in stream order (they go on across row ends): a run whose
  // cells are all "don't care" no longer splits the row run around it.
  std::vector<bool> kept(segments.size(), true);
  std::array<int, kEnd> owner;  // segment whose chunk frees the cell, or -1
  for (;;) {
    owner.fill(-1);
    for (std::size_t s = 0; s < segments.size(); ++s) {
      if (!kept[s]) continue;
      for (const Chunk& chunk : segments[s].chunks) {
        for (int j = 1; j < chunk.length; ++j) {
          std::size_t p = chunk.bottom - static_cast<std::size_t>(32 * j);
          if (p >= kStart) owner[p] = static_cast<int>(s);
        }
      }
    }
    std::vector<int> gain(segments.size(), 0);
    std::size_t p = kStart;
    while (p < kEnd) {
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
    if (!changed) break;
  }

  for (std::size_t s = 0; s < segments.size(); ++s) {
    if (!kept[s]) continue;
    for (const Chunk& chunk : segments[s].chunks) {
      plan.column_length[chunk.bottom] = static_cast<std::uint8_t>(chunk.length);
      for (int j = 1; j < chunk.length; ++j) {
        std::size_t p = chunk.bottom - static_cast<std::size_t>(32 * j);
        if (p >= kStart) plan.dont_care.set(p);
      }
    }
  }
}

// The row coder tracks the last tile (which the repeat opcode copies) only as far as it
// matters: class 0 stands for every tile that no repeat can use, classes 1 to 7 for the tiles
// that stand in horizontal runs most often.
constexpr int kClasses = 8;

struct Classes {
  std::array<std::uint8_t, level::kTileCount> of_tile{};  // class of each tile code
  std::array<TileCode, kClasses> tile{};
  int count = 1;
};

Classes make_classes(const Target& target) {
  std::array<int, level::kTileCount> pairs{};
  for (std::size_t p = kStart + 1; p < kEnd; ++p) {
    if (target[p] == target[p - 1] && target[p] != kFloor) ++pairs[target[p]];
  }
  std::array<TileCode, level::kTileCount> order;
  for (int t = 0; t < level::kTileCount; ++t) order[t] = static_cast<TileCode>(t);
  std::stable_sort(order.begin(), order.end(),
                   [&](TileCode a, TileCode b) { return pairs[a] > pairs[b]; });
  Classes classes;
  for (TileCode t : order) {
    if (classes.count == kClasses || pairs[t] == 0) break;
    classes.tile[classes.count] = t;
    classes.of_tile[t] = static_cast<std::uint8_t>(classes.count++);
  }
  return classes;
}

using Costs = std::array<std::uint16_t, kClasses>;
constexpr std::uint16_t kUnreachable = 0x7FFF;

// Shortest stream by dynamic programming over the cursor, from the end backwards: cost[p][c]
// is the fewest opcodes that fill cells p to 1023 when the last tile is of class c.
class RowCoder {
 public:
  RowCoder(const Target& target, const Classes& classes) : target_(target), classes_(classes) {}

  void solve(const PatternTable& patterns, const ColumnPlan& plan);

  std::uint16_t cost_from_start(TileCode first_last_tile) const {
    return cost_[kStart][classes_.of_tile[first_last_tile]];
  }

  // The opcodes of the solution, with pattern entry e renumbered as slot[e].
  Bytes stream(TileCode first_last_tile, const std::array<int, 4>& slot) const;

 private:
  void mark_cells(const PatternTable& patterns, const ColumnPlan& plan);
  std::size_t advance(std::uint8_t op, std::size_t p, int& cls) const;

  const Target& target_;
  const Classes& classes_;
  PatternTable patterns_{};

  // Per cell: may it be written as floor, wall, entry e's tile, class c's tile? "Don't care"
  // cells may be anything; the bottom cell of a column run nothing but its column opcode.
  std::array<bool, kSpan> floor_ok_{}, wall_ok_{};
  std::array<std::array<bool, kSpan>, 4> entry_ok_{};
  // Lengths of the runs of such cells from each cell on, capped at 33.
  std::array<std::uint8_t, kSpan + 1> floor_run_{}, wall_run_{};
  std::array<std::array<std::uint8_t, kSpan + 1>, 4> entry_run_{};
  std::array<std::array<std::uint8_t, kSpan + 1>, kClasses> class_run_{};
  std::array<std::uint8_t, kEnd> column_op_{};  // non-zero: the opcode forced at that cell

  std::array<Costs, kSpan> cost_{};
  std::array<std::array<std::uint8_t, kClasses>, kEnd> choice_{};
};

void RowCoder::mark_cells(const PatternTable& patterns, const ColumnPlan& plan) {
  patterns_ = patterns;
  floor_ok_.fill(false);
  wall_ok_.fill(false);
  for (auto& ok : entry_ok_) ok.fill(false);
  std::array<std::array<bool, kSpan>, kClasses> class_ok{};
  column_op_.fill(0);

  for (std::size_t p = kStart; p < kEnd; ++p) {
    TileCode v = target_[p];
    if (plan.column_length[p] != 0) {
      int length = plan.column_length[p];
      if (v == kWall) {
        column_op_[p] = static_cast<std::uint8_t>(kWallColumnOp | (length - 1));
      } else {
        for (int e = 0; e < 4; ++e) {
          if (patterns[e] == make_entry(0, v)) {
            column_op_[p] = static_cast<std::uint8_t>(kPatternOp | e << 4 | (length - 1));
            break;
          }
        }
      }
      continue;
    }
    bool any = plan.dont_care.test(p);
    floor_ok_[p] = any || v == kFloor;
    wall_ok_[p] = any || v == kWall;
    for (int e = 0; e < 4; ++e) entry_ok_[e][p] = any || v == tile_of(patterns[e]);
    for (int c = 1; c < classes_.count; ++c) class_ok[c][p] = any || v == classes_.tile[c];
  }

  auto runs = [](const std::array<bool, kSpan>& ok, std::array<std::uint8_t, kSpan + 1>& run) {
    run[kSpan] = 0;
    for (std::size_t p = kSpan; p-- > 0;) {
      run[p] = ok[p] ? static_cast<std::uint8_t>(std::min(33, run[p + 1] + 1)) : 0;
    }
  };
  runs(floor_ok_, floor_run_);
  runs(wall_ok_, wall_run_);
  for (int e = 0; e < 4; ++e) runs(entry_ok_[e], entry_run_[e]);
  for (int c = 1; c < classes_.count; ++c) runs(class_ok[c], class_run_[c]);
}

void RowCoder::solve(const PatternTable& patterns, const ColumnPlan& plan) {
  mark_cells(patterns, plan);
  const int class_count = classes_.count;
  for (std::size_t p = kEnd; p < kSpan; ++p) cost_[p].fill(p == kEnd ? 0 : kUnreachable);

  for (std::size_t p = kEnd; p-- > kStart;) {
    Costs& cost = cost_[p];
    auto& choice = choice_[p];

    if (column_op_[p] != 0) {
      std::uint8_t op = column_op_[p];
      if (op >= kWallColumnOp) {
        for (int c = 0; c < kClasses; ++c) cost[c] = static_cast<std::uint16_t>(1 + cost_[p + 1][c]);
      } else {
        cost.fill(static_cast<std::uint16_t>(1 + cost_[p + 1][classes_.of_tile[target_[p]]]));
      }
      choice.fill(op);
      continue;
    }

    // Opcodes that set the last tile: the same whatever it was before.
    std::uint16_t set_cost = static_cast<std::uint16_t>(1 + cost_[p + 1][classes_.of_tile[target_[p]]]);
    std::uint8_t set_op = target_[p];
    auto try_set = [&](std::size_t next, int cls, std::uint8_t op) {
      std::uint16_t c = static_cast<std::uint16_t>(1 + cost_[next][cls]);
      if (c < set_cost) {
        set_cost = c;
        set_op = op;
      }
    };
    for (int e = 0; e < 4; ++e) {
      int cls = classes_.of_tile[tile_of(patterns[e])];
      auto op = [&](int k) { return static_cast<std::uint8_t>(kPatternOp | e << 4 | (k - 1)); };
      switch (shape_of(patterns[e])) {
        case 0:
          for (int k = 1; k <= std::min(15, int{entry_run_[e][p]}); k += 2) try_set(p + k, cls, op(k));
          break;
        case 1:
          for (int k = 1; k <= std::min(kShortRun, int{floor_run_[p]}); ++k) {
            if (entry_ok_[e][p + k]) try_set(p + k + 1, cls, op(k));
          }
          break;
        case 2:
          if (entry_ok_[e][p]) {
            for (int k = 1; k <= std::min(kShortRun, int{floor_run_[p + 1]}); ++k) {
              try_set(p + k + 1, cls, op(k));
            }
          }
          break;
        default:
          for (int k = 1; k <= std::min(kShortRun, int{wall_run_[p]}); ++k) {
            if (entry_ok_[e][p + k]) try_set(p + k + 1, cls, op(k));
          }
          break;
      }
    }

    // Opcodes that keep the last tile.
    Costs keep;
    keep.fill(kUnreachable);
    std::array<std::uint8_t, kClasses> keep_op{};
    auto try_keep = [&](const Costs& next, std::uint8_t op) {
      for (int c = 0; c < kClasses; ++c) {
        if (next[c] < keep[c]) {
          keep[c] = next[c];
          keep_op[c] = op;
        }
      }
    };
    const int floors = std::min(kLongRun, int{floor_run_[p]});
    for (int k = 1; k <= floors; ++k) {
      try_keep(cost_[p + k], static_cast<std::uint8_t>(kFloorRowOp | (k - 1)));
      if (wall_ok_[p + k]) try_keep(cost_[p + k + 1], static_cast<std::uint8_t>(kFloorRowWallOp | (k - 1)));
    }
    const int walls = std::min(kShortRun, int{wall_run_[p]});
    for (int k = 1; k <= walls; ++k) try_keep(cost_[p + k], static_cast<std::uint8_t>(kWallRowOp | (k - 1)));
    for (int c = 1; c < class_count; ++c) {
      const int same = std::min(kLongRun, int{class_run_[c][p]});
      for (int k = 1; k <= same; ++k) {
        if (cost_[p + k][c] < keep[c]) {
          keep[c] = cost_[p + k][c];
          keep_op[c] = static_cast<std::uint8_t>(kRepeatOp | (k - 1));
        }
      }
    }

    for (int c = 0; c < kClasses; ++c) {
      if (keep[c] + 1 < set_cost) {
        cost[c] = static_cast<std::uint16_t>(keep[c] + 1);
        choice[c] = keep_op[c];
      } else {
        cost[c] = set_cost;
        choice[c] = set_op;
      }
    }
  }
}

std::size_t RowCoder::advance(std::uint8_t op, std::size_t p, int& cls) const {
  if (op < kPatternOp) {
    cls = classes_.of_tile[op];
    return p + 1;
  }
  if (op < kRepeatOp) {
    std::uint8_t entry = patterns_[(op >> 4) & 3];
    cls = classes_.of_tile[tile_of(entry)];
    std::size_t k = (op & 0x0F) + 1u;
    if (shape_of(entry) == 0) return (op & 1) != 0 ? p + 1 : p + k;
    return p + k + 1;
  }
  if (op < kWallRowOp) return p + (op & 0x1F) + 1;
  if (op < kWallColumnOp) return p + (op & 0x0F) + 1;
  if (op < kFloorRowOp) return p + 1;
  if (op < kFloorRowWallOp) return p + (op & 0x1F) + 1;
  return p + (op & 0x1F) + 2;
}

Bytes RowCoder::stream(TileCode first_last_tile, const std::array<int, 4>& slot) const {
  Bytes out;
  out.reserve(cost_from_start(first_last_tile));
  int cls = classes_.of_tile[first_last_tile];
  std::size_t p = kStart;
  while (p < kEnd) {
    std::uint8_t op = choice_[p][cls];
    p = advance(op, p, cls);
    if (op >= kPatternOp && op < kRepeatOp) {
      op = static_cast<std::uint8_t>((op & 0xCF) | slot[(op >> 4) & 3] << 4);
    }
    out.push_back(op);
  }
  return out;
}

// How much each pattern entry might save, counted from the cells' neighbours: one opcode for
// each place where it would stand for two. Only a guide to which tables to try.
struct Candidate {
  std::uint8_t entry;
  int score;
};

std::vector<Candidate> candidate_entries(const Target& target) {
  std::array<std::array<int, level::kTileCount>, 4> score{};
  for (std::size_t p = kStart; p < kEnd; ++p) {
    TileCode t = target[p];
    TileCode before = p > kStart ? target[p - 1] : kNoCell;
    TileCode after = target[p + 1];
    TileCode above = p >= kStart + kColumns ? target[p - kColumns] : kNoCell;
    TileCode below = target[p + kColumns];
    if (t != kFloor && t != kWall) {
      score[1][t] += before == kFloor;
      score[2][t] += after == kFloor;
      score[3][t] += before == kWall;
      score[0][t] += (after == t && before != t) + (above == t && below == t);
    } else if (t == kWall) {
      score[2][t] += after == kFloor && before != kFloor;
    } else {
      score[3][t] += before == kWall && after != kFloor;
    }
  }
  std::vector<Candidate> list;
  for (int shape = 0; shape < 4; ++shape) {
    for (int t = 0; t < level::kTileCount; ++t) {
      if (score[shape][t] >= 2) {
        list.push_back({make_entry(shape, static_cast<TileCode>(t)), score[shape][t]});
      }
    }
  }
  std::stable_sort(list.begin(), list.end(),
                   [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
  return list;
}

// One evaluated choice of table and column plan.
struct Trial {
  std::uint16_t length = kUnreachable;
  int first_slot = 1;  // the entry whose tile is the best first last tile
};

class Search {
 public:
  explicit Search(const level::Cells& cells)
      : target_(make_target(cells)), classes_(make_classes(target_)), coder_(target_, classes_) {
    plan_columns(target_, kWall, wall_plan_);
  }

  // With the table fixed, slot 1 stays where it is.
  Trial evaluate(const PatternTable& patterns, const ColumnPlan& plan, bool may_reorder) {
    coder_.solve(patterns, plan);
    Trial trial;
    trial.length = coder_.cost_from_start(tile_of(patterns[1]));
    if (may_reorder) {
      for (int e = 0; e < 4; ++e) {
        std::uint16_t length = coder_.cost_from_start(tile_of(patterns[e]));
        if (length < trial.length) trial = {length, e};
      }
    }
    return trial;
  }

  // The plans worth comparing for a table: none, wall columns, and wall columns together with
  // column runs of the tiles of its shape-0 entries.
  std::vector<ColumnPlan> plans_for(const PatternTable& patterns) const {
    std::vector<ColumnPlan> plans{ColumnPlan{}};
    if (!wall_plan_.empty()) plans.push_back(wall_plan_);
    ColumnPlan with_tiles = wall_plan_;
    for (std::uint8_t entry : patterns) {
      if (shape_of(entry) == 0 && tile_of(entry) != kWall && tile_of(entry) != kFloor) {
        plan_columns(target_, tile_of(entry), with_tiles);
      }
    }
    if (with_tiles.dont_care != wall_plan_.dont_care) plans.push_back(with_tiles);
    return plans;
  }

  EncodedMaze best_for(const PatternTable& patterns, bool may_reorder) {
    std::vector<ColumnPlan> plans = plans_for(patterns);
    std::size_t best = 0;
    Trial best_trial;
    for (std::size_t i = 0; i < plans.size(); ++i) {
      Trial trial = evaluate(patterns, plans[i], may_reorder);
      if (trial.length < best_trial.length) {
        best_trial = trial;
        best = i;
      }
    }
    evaluate(patterns, plans[best], may_reorder);
    std::array<int, 4> slot{0, 1, 2, 3};
    std::swap(slot[1], slot[best_trial.first_slot]);
    EncodedMaze maze;
    for (int e = 0; e < 4; ++e) maze.patterns[slot[e]] = patterns[e];
    maze.stream = coder_.stream(tile_of(patterns[best_trial.first_slot]), slot);
    return maze;
  }

  // Grows the table one entry at a time, trying the most promising candidates for each slot and
  // keeping the one that shortens the stream most.
  PatternTable choose_table() {
    const ColumnPlan& plan = better_plan();
    std::vector<Candidate> candidates = candidate_entries(target_);
    std::vector<std::uint8_t> chosen;
    PatternTable table;
    table.fill(kIdleEntry);
    std::uint16_t length = evaluate(table, plan, true).length;
    constexpr std::size_t kTriesPerSlot = 4;
    while (chosen.size() < 4) {
      std::vector<Candidate> open;
      for (Candidate c : candidates) {
        if (std::find(chosen.begin(), chosen.end(), c.entry) != chosen.end()) continue;
        bool tile_taken = std::any_of(chosen.begin(), chosen.end(), [&](std::uint8_t e) {
          return tile_of(e) == tile_of(c.entry);
        });
        if (tile_taken) c.score /= 2;
        open.push_back(c);
      }
      std::stable_sort(open.begin(), open.end(),
                       [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
      std::uint8_t best_entry = 0;
      std::uint16_t best_length = length;
      for (std::size_t i = 0; i < std::min(kTriesPerSlot, open.size()); ++i) {
        PatternTable trial = table;
        trial[chosen.size()] = open[i].entry;
        std::uint16_t l = evaluate(trial, plan, true).length;
        if (l < best_length) {
          best_length = l;
          best_entry = open[i].entry;
        }
      }
      if (best_length >= length) break;
      table[chosen.size()] = best_entry;
      chosen.push_back(best_entry);
      length = best_length;
    }
    return table;
  }

 private:
  const ColumnPlan& better_plan() {
    PatternTable idle;
    idle.fill(kIdleEntry);
    if (wall_plan_.empty()) return no_plan_;
    return evaluate(idle, wall_plan_, true).length < evaluate(idle, no_plan_, true).length
               ? wall_plan_
               : no_plan_;
  }

  Target target_;
  Classes classes_;
  RowCoder coder_;
  ColumnPlan wall_plan_;
  ColumnPlan no_plan_;
};

std::optional<UnencodableCell> first_unencodable(const level::Cells& cells) {
  for (std::size_t k = 0; k < cells.size(); ++k) {
    if (cells[k] > level::kMaxTileCode) return UnencodableCell{k, cells[k]};
  }
  return std::nullopt;
}

// The encoder's own check that the stream decodes back to the cells; should it ever fail, the
// literal stream, which always does, is given instead.
EncodedMaze checked(EncodedMaze maze, const level::Cells& cells) {
  level::LevelHeader header;
  std::copy(maze.patterns.begin(), maze.patterns.end(), header.bytes.begin() + 7);
  Grid grid = initial_grid();
  DecodeResult result = decode_maze_stream(maze.stream, 0, header, grid);
  bool same = result.clean() && result.bytes_read == maze.stream.size() &&
              std::equal(cells.begin(), cells.end(), grid.begin() + kStart);
  if (!same || maze.stream.size() > cells.size()) maze.stream.assign(cells.begin(), cells.end());
  return maze;
}

}  // namespace

std::string UnencodableCell::message() const {
  return "cell " + std::to_string(cell) + " (row " + std::to_string(cell / 32 + 1) + ", column " +
         std::to_string(cell % 32) + ") holds " + std::to_string(value) +
         "; a maze cell must be a tile code from 0 to 63";
}

EncodeResult encode_maze_stream(const level::Cells& cells) {
  if (auto bad = first_unencodable(cells)) return *bad;
  Search search(cells);
  PatternTable table = search.choose_table();
  return checked(search.best_for(table, true), cells);
}

EncodeResult encode_maze_stream(const level::Cells& cells, const PatternTable& patterns) {
  if (auto bad = first_unencodable(cells)) return *bad;
  Search search(cells);
  return checked(search.best_for(patterns, false), cells);
}

}  // namespace rom
