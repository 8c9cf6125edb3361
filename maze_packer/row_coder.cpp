/*
 * Finds a shortest opcode stream for a target grid and writes its moves as bytes. make_classes
 * picks the tiles whose repeats are worth tracking, set_plan works out per cell which tiles may
 * stand there and how far runs reach, and solve fills the cost table from the last cell back to
 * the first. moves() then walks that table forwards, testing the moves that for_each_move lists
 * one by one. The order is set_plan, then solve, then the costs or moves(); several solves with
 * other entries may follow one set_plan. The coder keeps references to the target and classes, so
 * both must outlive it.
 */
#include "maze_packer/row_coder.h"

#include <algorithm>
#include <limits>

namespace packer::detail {

using level::kFloor;
using level::kWall;
using level::TileCode;
using rom::kFirstLevelCell;
using rom::kFloorsThenTileShape;
using rom::kGridCells;
using rom::kLongRun;
using rom::kRunShape;
using rom::kShortRun;
using rom::kTileThenFloorsShape;
using rom::kWallsThenTileShape;
using rom::shape_of;
using rom::tile_of;

namespace {

// A run-shape row run has an odd length.
constexpr int kLongestOddRun = kShortRun - 1;

constexpr bool last_of_block(std::size_t p, std::size_t width) {
  return p % width == width - 1;
}

Costs min_of(const Costs& a, const Costs& b) {
#if defined(__GNUC__)
  // The comparison gives a mask for each lane, so this picks the smaller value lane by lane, just
  // as the loop below does.
  return {a.lanes < b.lanes ? a.lanes : b.lanes};
#else
  Costs m;
  for (int c = 0; c < kClasses; ++c) {
    m.lanes[c] = std::min(a.lanes[c], b.lanes[c]);
  }
  return m;
#endif
}

// One more opcode, but never more than `limit`.
Costs one_more(const Costs& costs, std::int16_t limit) {
#if defined(__GNUC__)
  Costs::Lanes more = costs.lanes + 1;
  // A scalar minus an all-zero vector spreads the limit over all lanes.
  Costs::Lanes cap = limit - Costs::Lanes{};
  return {more < cap ? more : cap};
#else
  Costs m;
  for (int c = 0; c < kClasses; ++c) {
    m.lanes[c] = std::min<std::int16_t>(costs.lanes[c] + 1, limit);
  }
  return m;
#endif
}

// Run lengths of the cells that take the tile, from kFirstLevelCell on, capped one past the longest
// run; zero from the end on.
template <class Takes>
void fill_runs(std::array<std::uint8_t, kSpan + 1>& run, Takes takes) {
  // Zeros from the end of the grid on stop runs at the last cell and give the loop below its
  // starting value. In a run of 40 cells the first 8 hold 33, meaning longer than one opcode can
  // cover, and the ninth holds 32, an exact length.
  std::fill(run.begin() + kGridCells, run.end(), 0);
  for (std::size_t p = kGridCells; p-- > kFirstLevelCell;) {
    run[p] = takes(p) ? static_cast<std::uint8_t>(std::min(kLongRun + 1, run[p + 1] + 1)) : 0;
  }
}

}  // namespace

// Counts the side-by-side equal cells of each tile, so three equal cells in a row count as two
// pairs. The tiles with the most pairs get classes 1 to 7; tiles without a pair stay in class 0,
// as no repeat could copy them.
Classes make_classes(const Target& target) {
  std::array<int, level::kTileCount> pairs{};
  for (std::size_t p = kFirstLevelCell + 1; p < kGridCells; ++p) {
    if (target[p] == target[p - 1] && target[p] != kFloor) {
      ++pairs[target[p]];
    }
  }
  std::array<TileCode, level::kTileCount> order;
  for (int t = 0; t < level::kTileCount; ++t) {
    order[t] = static_cast<TileCode>(t);
  }
  // The sort is stable, so tiles with equal counts stay in code order and the classes are the same
  // on each run.
  std::stable_sort(order.begin(), order.end(),
                   [&](TileCode a, TileCode b) { return pairs[a] > pairs[b]; });
  Classes classes;
  for (TileCode t : order) {
    if (classes.count == kClasses || pairs[t] == 0) {
      break;
    }
    classes.tile[classes.count] = t;
    classes.of_tile[t] = static_cast<std::uint8_t>(classes.count++);
  }
  return classes;
}

// Run lengths are stored less one, so a run of 1 gives count field 0. A literal has no count
// field: its byte is the tile code held in move.count. The pattern entry is looked up in `slot`,
// since its index in the coder's own list may be beyond the table's slots.
std::uint8_t opcode(const Move& move, std::span<const int> slot) {
  auto k = static_cast<std::uint8_t>(move.count - 1);  // the count field
  switch (move.kind) {
    case Move::Kind::kLiteral:
      return move.count;
    case Move::Kind::kPattern:
      return static_cast<std::uint8_t>(rom::kPatternOp |
                                       slot[move.entry] << rom::kPatternSlotShift | k);
    case Move::Kind::kRepeat:
      return rom::kRepeatOp | k;
    case Move::Kind::kWallRow:
      return rom::kWallRowOp | k;
    case Move::Kind::kWallColumn:
      return rom::kWallColumnOp | k;
    case Move::Kind::kFloorRow:
      return rom::kFloorRowOp | k;
    default:
      return rom::kFloorRowWallOp | k;
  }
}

Costs RowCoder::window32(std::size_t p) const {
  std::size_t a = p + 1;
  // The window starts at a = p + 1. If a opens a block, that block's suffix is the whole window;
  // otherwise two blocks share it. For p = 40 the suffix at 41 covers 41 to 63 and the prefix at
  // 72 covers 64 to 72.
  return a % kLongBlock == 0 ? suffix32_[a] : min_of(suffix32_[a], prefix32_[p + kLongBlock]);
}

Costs RowCoder::window16(std::size_t p) const {
  std::size_t a = p + 1;
  return a % kShortBlock == 0 ? suffix16_[a] : min_of(suffix16_[a], prefix16_[p + kShortBlock]);
}

void RowCoder::fill_prefixes(std::size_t p) {
  // Reads cost_ forwards over the whole block, which is why it has to wait until the backward
  // solve has reached the block's first cell.
  auto fill = [&](std::array<Costs, kSpan>& prefix, std::size_t width) {
    Costs least = cost_[p];
    for (std::size_t q = p; q < p + width; ++q) {
      prefix[q] = least = min_of(least, cost_[q]);
    }
  };
  if (p % kShortBlock == 0) {
    fill(prefix16_, kShortBlock);
  }
  if (p % kLongBlock == 0) {
    fill(prefix32_, kLongBlock);
  }
}

void RowCoder::set_plan(const ColumnPlan& plan) {
  code_.fill(kNoCell);
  for (std::size_t p = kFirstLevelCell; p < kGridCells; ++p) {
    column_length_[p] = plan.column_length[p];
    // The column test comes first: a blocked cell takes no tile at all, even if the plan also
    // marks it "don't care", so row runs end before it.
    code_[p] = column_length_[p] != 0   ? kBlockedCode
               : plan.dont_care.test(p) ? kAnyCode
                                        : target_[p];
  }
  fill_runs(floor_run_, [&](std::size_t p) { return takes(p, kFloor); });
  fill_runs(wall_run_, [&](std::size_t p) { return takes(p, kWall); });
  // Class 0 is left out because it stands for no single tile, and so has no run to repeat.
  for (int c = 1; c < classes_.count; ++c) {
    fill_runs(class_run_[c], [&](std::size_t p) { return takes(p, classes_.tile[c]); });
  }
  // The end marker is larger than any cursor, so the loops in solve that step from one "don't
  // care" cell to the next stop there by their range test alone.
  next_dont_care_[kSpan] = std::numeric_limits<std::uint16_t>::max();
  for (std::size_t p = kSpan; p-- > 0;) {
    next_dont_care_[p] =
        code_[p] == kAnyCode ? static_cast<std::uint16_t>(p) : next_dont_care_[p + 1];
  }
}

// Takes at most kMaxEntries entries, since the arrays per entry have that fixed size. First it
// sorts the entries by shape and tile and settles the column moves, then it computes the costs
// from the end backwards. Each cell needs only costs of later cells, which are final by then.
void RowCoder::solve(std::span<const std::uint8_t> entries) {
  entries_.assign(entries.begin(), entries.end());
  // The entries by shape and tile (one of each is enough), the classes that shape-1 and
  // shape-3 entries set, and the odd ones whose tile is the run's own value.
  for (auto& by_tile : entry_by_tile_) {
    by_tile.fill(-1);
  }
  std::array<bool, kClasses> after_floor_class{}, after_wall_class{};
  run_tile_entries_.clear();
  for (std::size_t e = 0; e < entries_.size(); ++e) {
    const int shape = shape_of(entries_[e]);
    const TileCode tile = tile_of(entries_[e]);
    entry_class_[e] = classes_.of_tile[tile];
    auto& slot = entry_by_tile_[static_cast<std::size_t>(shape)][tile];
    if (slot >= 0) {
      // A duplicate's moves are offered too (on "don't care" cells and in visit_moves), so it
      // needs this solve's runs rather than those of whatever entry stood here before.
      if (shape == kRunShape) {
        entry_run_[e] = entry_run_[static_cast<std::size_t>(slot)];
      }
      continue;
    }
    slot = static_cast<std::int8_t>(e);
    // With such an entry the closing tile equals the tiles of the run, so it may stand on any cell
    // of the run and not just on "don't care" cells. These entries are therefore tried length by
    // length further down.
    if ((shape == kFloorsThenTileShape && tile == kFloor) ||
        (shape == kWallsThenTileShape && tile == kWall)) {
      run_tile_entries_.push_back(e);
    } else if (shape == kFloorsThenTileShape) {
      after_floor_class[static_cast<std::size_t>(entry_class_[e])] = true;
    } else if (shape == kWallsThenTileShape) {
      after_wall_class[static_cast<std::size_t>(entry_class_[e])] = true;
    } else if (shape == kRunShape) {
      fill_runs(entry_run_[e], [&](std::size_t p) { return takes(p, tile); });
    }
  }
  auto class_list = [](const std::array<bool, kClasses>& used) {
    std::vector<int> list;
    for (int c = 0; c < kClasses; ++c) {
      if (used[static_cast<std::size_t>(c)]) {
        list.push_back(c);
      }
    }
    return list;
  };
  const std::vector<int> after_floor_classes = class_list(after_floor_class);
  const std::vector<int> after_wall_classes = class_list(after_wall_class);

  broken_ = false;
  for (std::size_t p = kFirstLevelCell; p < kGridCells; ++p) {
    column_move_[p].reset();
    const auto count = column_length_[p];
    if (count == 0) {
      continue;
    }
    // A column of walls has its own opcode; a column of another tile needs a run-shape entry of
    // that tile. Without one the plan cannot be written, and broken_ makes cost_from_start and
    // moves() report that, although the costs are still filled in.
    if (target_[p] == kWall) {
      column_move_[p] = Move{Move::Kind::kWallColumn, count, 0};
    } else if (int e = entry_by_tile_[kRunShape][target_[p]]; e >= 0) {
      column_move_[p] = Move{Move::Kind::kPattern, count, static_cast<std::uint8_t>(e)};
    } else {
      broken_ = true;
    }
  }

  const Costs unreachable = Costs::all(kUnreachable);
  // Past the end: nothing more to write at exactly 1024, no way on beyond it.
  constexpr std::size_t kBlocksEnd = kGridCells + kLongBlock;
  static_assert(kBlocksEnd <= kSpan);
  for (std::size_t p = kGridCells; p < kBlocksEnd; ++p) {
    cost_[p] = p == kGridCells ? Costs{} : unreachable;
  }
  // The blocks past the end need minima too: window32 at cell 1023 looks at cursors 1024 to 1055.
  // Only 1024 has a finite cost there, so no opcode that runs over the end can win.
  for (std::size_t p = kBlocksEnd; p-- > kGridCells;) {
    suffix32_[p] = last_of_block(p, kLongBlock) ? cost_[p] : min_of(cost_[p], suffix32_[p + 1]);
    suffix16_[p] = last_of_block(p, kShortBlock) ? cost_[p] : min_of(cost_[p], suffix16_[p + 1]);
    fill_prefixes(p);
  }

  // What was found for cell p + 1, kept at hand rather than read back from the arrays.
  Costs next = cost_[kGridCells];
  Costs next_suffix32 = suffix32_[kGridCells], next_suffix16 = suffix16_[kGridCells];
  // Each span holds the least cost over the cursors p + 1 to p + run for the run that starts at p,
  // and is extended by one cell at a time as p goes down. It is used only while the run fits one
  // opcode; longer runs go to the fixed windows. A cell with run 0 leaves the span stale, which
  // does no harm because the next run starts it afresh.
  Costs next_floor_span = unreachable, next_wall_span = unreachable;
  std::array<std::int16_t, kClasses> next_class_span{};
  auto finish = [&](std::size_t p, const Costs& cost) {
    cost_[p] = cost;
    next_suffix32 = suffix32_[p] =
        last_of_block(p, kLongBlock) ? cost : min_of(cost, next_suffix32);
    next_suffix16 = suffix16_[p] =
        last_of_block(p, kShortBlock) ? cost : min_of(cost, next_suffix16);
    fill_prefixes(p);
    next = cost;
  };

  for (std::size_t p = kGridCells; p-- > kFirstLevelCell;) {
    // The column opcode is the one choice here and moves the cursor by a single cell. A wall
    // column keeps the last tile, so each class just pays one more; a pattern sets it, so all
    // classes get the same cost. The floor, wall and class runs are zero on this cell, so the
    // spans need no update.
    if (const auto& column = column_move_[p]) {
      if (column->kind == Move::Kind::kWallColumn) {
        finish(p, one_more(next, kUnreachable));
      } else {
        finish(p, Costs::all(static_cast<std::int16_t>(1 + next[classes_.of_tile[target_[p]]])));
      }
      continue;
    }

    const std::uint8_t code = code_[p];
    const int floors = floor_run_[p];
    const int walls = wall_run_[p];
    // Inside a floor or wall run only "don't care" cells can take another tile, so the wall of
    // a floor row and wall, or the tile of a shape-1 or shape-3 pattern, stands on one of them
    // or on the cell just past the run.
    Costs after_floors16 = unreachable, after_floors32 = unreachable, after_walls = unreachable;
    if (floors > 0) {
      const std::size_t reach = p + static_cast<std::size_t>(std::min(kLongRun, floors));
      // A closing tile on cell d leaves the cursor at d + 1. The cells come in rising order, so
      // the 16-cell minimum is a copy of the running one while d is in reach. With p = 100, 20
      // floors and "don't care" cells at 105 and 118, after_floors16 is the cost at 106, and
      // after_floors32 the lesser of those at 106 and 119.
      for (std::size_t d = next_dont_care_[p + 1]; d <= reach; d = next_dont_care_[d + 1]) {
        after_floors32 = min_of(after_floors32, cost_[d + 1]);
        if (d <= p + kShortRun) {
          after_floors16 = after_floors32;
        }
      }
    }
    if (walls > 0) {
      const std::size_t reach = p + static_cast<std::size_t>(std::min(kShortRun, walls));
      for (std::size_t d = next_dont_care_[p + 1]; d <= reach; d = next_dont_care_[d + 1]) {
        after_walls = min_of(after_walls, cost_[d + 1]);
      }
    }

    // Opcodes that set the last tile: the literal and the pattern opcodes.
    std::int16_t set = next[classes_.of_tile[target_[p]]];
    auto take = [&](std::size_t e, std::size_t to) {
      set = std::min(set, cost_[to][entry_class_[e]]);
    };
    // Shape 0 and shape 2 start with the tile itself; on a "don't care" cell any tile will do.
    auto for_entries_at = [&](int shape, auto&& use) {
      if (code == kAnyCode) {
        for (std::size_t e = 0; e < entries_.size(); ++e) {
          if (shape_of(entries_[e]) == shape) {
            use(e);
          }
        }
      } else if (code < level::kTileCount) {
        if (int e = entry_by_tile_[static_cast<std::size_t>(shape)][code]; e >= 0) {
          use(static_cast<std::size_t>(e));
        }
      }
    };
    for_entries_at(kRunShape, [&](std::size_t e) {
      // Only odd lengths are row runs, so a run of 6 cells offers 1, 3 and 5.
      for (int k = 1; k <= std::min(kLongestOddRun, int{entry_run_[e][p]}); k += 2) {
        take(e, p + k);
      }
    });
    if (floor_run_[p + 1] > 0) {
      const int after = floor_run_[p + 1];
      // The tile takes cell p and the floors start at p + 1, so the next cursors are p + 2
      // onwards. That is the span of cell p + 1, which next_floor_span still holds at this point;
      // this step must stay before the update for p further down. Past 16 floors, window16(p + 1)
      // covers p + 2 to p + 17 instead.
      const Costs span = after <= kShortRun ? next_floor_span : window16(p + 1);
      for_entries_at(kTileThenFloorsShape,
                     [&](std::size_t e) { set = std::min(set, span[entry_class_[e]]); });
    }
    // Shape 1 and shape 3: floors or walls, then the tile.
    auto run_then_tile = [&](int shape, int run, const Costs& inside,
                             const std::vector<int>& classes) {
      if (run == 0) {
        return;
      }
      for (int c : classes) {
        set = std::min(set, inside[c]);
      }
      // The cell just past the run has a fixed tile, so at most one entry of this shape fits it.
      // With floors on cells 200 to 204 and tile 9 on 205, a floors-then-9 entry leads to cursor
      // 206. The test on `past` drops blocked cells and the end of the grid.
      const std::uint8_t past = code_[p + static_cast<std::size_t>(run)];
      if (run <= kShortRun && past < level::kTileCount) {
        if (int e = entry_by_tile_[static_cast<std::size_t>(shape)][past]; e >= 0) {
          take(static_cast<std::size_t>(e), p + static_cast<std::size_t>(run) + 1);
        }
      }
    };
    run_then_tile(kFloorsThenTileShape, floors, after_floors16, after_floor_classes);
    run_then_tile(kWallsThenTileShape, walls, after_walls, after_wall_classes);
    for (std::size_t e : run_tile_entries_) {
      // Every cell of the run takes the tile too.
      const int run = shape_of(entries_[e]) == kFloorsThenTileShape ? floors : walls;
      const TileCode tile = tile_of(entries_[e]);
      // The closing tile needs a cell of its own inside the run, so k floors or walls fill k + 1
      // cells: a run of 5 allows k from 1 to 4.
      for (int k = 1; k <= std::min(kShortRun, run); ++k) {
        if (takes(p + static_cast<std::size_t>(k), tile)) {
          take(e, p + static_cast<std::size_t>(k) + 1);
        }
      }
    }
    ++set;

    // Opcodes that keep the last tile.
    Costs keep = unreachable;
    if (floors > 0) {
      next_floor_span = floor_run_[p + 1] > 0 ? min_of(next, next_floor_span) : next;
      keep = min_of(floors <= kLongRun ? next_floor_span : window32(p), after_floors32);
      // A wall just past the floors can close the row only if the run length is exact; a capped
      // length of 33 does not say where the run ends.
      if (floors <= kLongRun && takes(p + floors, kWall)) {
        keep = min_of(keep, cost_[p + floors + 1]);
      }
    }
    if (walls > 0) {
      next_wall_span = wall_run_[p + 1] > 0 ? min_of(next, next_wall_span) : next;
      keep = min_of(keep, walls <= kShortRun ? next_wall_span : window16(p));
    }
    // A repeat copies the last tile, so it helps only the lane whose class is that tile. The other
    // lanes keep their value.
    for (int c = 1; c < classes_.count; ++c) {
      const int same = class_run_[c][p];
      if (same == 0) {
        continue;
      }
      std::int16_t& span = next_class_span[c];
      span = class_run_[c][p + 1] > 0 ? std::min(next[c], span) : next[c];
      keep.lower(c, same <= kLongRun ? span : window32(p)[c]);
    }
    // `set` already includes its opcode and `keep` does not, so adding one and capping at `set`
    // gives the lesser of the two. With set at 9, a keep of 7 gives 8 and a keep of 10 gives 9.
    finish(p, one_more(keep, set));
  }
}

template <class Visit>
void RowCoder::for_each_move(std::size_t p, Visit&& visit) const {
  using Kind = Move::Kind;
  // Tries each length singly where solve uses minima over spans. Both must allow the same moves:
  // one missing here can leave moves() without a way to reach a cost that solve found, and one
  // missing in solve would go unused or make the stream longer than it need be.
  if (const auto& column = column_move_[p]) {
    int next_class = column->kind == Kind::kWallColumn ? kKeepClass : classes_.of_tile[target_[p]];
    visit(*column, p + 1, next_class, kAnyClass);
    return;
  }
  auto count = [](int k) { return static_cast<std::uint8_t>(k); };
  const TileCode own = target_[p];
  visit(Move{Kind::kLiteral, own, 0}, p + 1, int{classes_.of_tile[own]}, kAnyClass);

  const int floors = std::min(kLongRun, int{floor_run_[p]});
  const int walls = std::min(kShortRun, int{wall_run_[p]});
  for (std::size_t e = 0; e < entries_.size(); ++e) {
    const int cls = entry_class_[e];
    const TileCode tile = tile_of(entries_[e]);
    Move move{Kind::kPattern, 0, static_cast<std::uint8_t>(e)};
    auto offer = [&](int k, std::size_t next) {
      move.count = count(k);
      visit(move, next, cls, kAnyClass);
    };
    switch (shape_of(entries_[e])) {
      case kRunShape:
        for (int k = 1; k <= std::min(kLongestOddRun, int{entry_run_[e][p]}); k += 2) {
          offer(k, p + k);
        }
        break;
      case kFloorsThenTileShape:
        for (int k = 1; k <= std::min(kShortRun, floors); ++k) {
          // This one test covers the three cases that solve treats apart: a "don't care" cell
          // inside the run, the cell just past it, and an entry whose tile is the run's own.
          if (takes(p + k, tile)) {
            offer(k, p + k + 1);
          }
        }
        break;
      case kTileThenFloorsShape:
        if (takes(p, tile)) {
          for (int k = 1; k <= std::min(kShortRun, int{floor_run_[p + 1]}); ++k) {
            offer(k, p + k + 1);
          }
        }
        break;
      default:  // kWallsThenTileShape
        for (int k = 1; k <= std::min(kShortRun, walls); ++k) {
          if (takes(p + k, tile)) {
            offer(k, p + k + 1);
          }
        }
        break;
    }
  }
  for (int k = 1; k <= floors; ++k) {
    visit(Move{Kind::kFloorRow, count(k), 0}, p + k, kKeepClass, kAnyClass);
    if (takes(p + k, kWall)) {
      visit(Move{Kind::kFloorRowWall, count(k), 0}, p + k + 1, kKeepClass, kAnyClass);
    }
  }
  for (int k = 1; k <= walls; ++k) {
    visit(Move{Kind::kWallRow, count(k), 0}, p + k, kKeepClass, kAnyClass);
  }
  for (int c = 1; c < classes_.count; ++c) {
    for (int k = 1; k <= std::min(kLongRun, int{class_run_[c][p]}); ++k) {
      // The only move that asks for a class: the last tile must be the one to be repeated.
      visit(Move{Kind::kRepeat, count(k), 0}, p + k, kKeepClass, c);
    }
  }
}

void RowCoder::visit_moves(std::size_t p, const MoveVisitor& visit) const {
  for_each_move(p, visit);
}

// Walks forwards from the first level cell and takes at each cursor a move whose next cost is
// exactly one less. Each move advances the cursor, so the walk ends, with as many moves as the
// cost at its start.
std::optional<std::vector<Move>> RowCoder::moves(TileCode first_last_tile) const {
  if (broken_) {
    return std::nullopt;
  }
  std::vector<Move> path;
  int cls = classes_.of_tile[first_last_tile];
  std::size_t p = kFirstLevelCell;
  while (p < kGridCells) {
    const std::int16_t want = cost_[p][cls];
    std::optional<Move> found;
    std::size_t next_p = 0;
    int next_class = 0;
    for_each_move(p, [&](const Move& move, std::size_t next, int sets, int needs) {
      // The first move that fits wins, so the order in for_each_move settles ties: the literal
      // first, then patterns in entry order, then floor rows, wall rows and repeats.
      if (found || (needs != kAnyClass && needs != cls)) {
        return;
      }
      int after = sets == kKeepClass ? cls : sets;
      if (cost_[next][after] + 1 == want) {
        found = move;
        next_p = next;
        next_class = after;
      }
    });
    // No listed move explains the cost, so there is no stream to give, rather than a partial one.
    if (!found) {
      return std::nullopt;
    }
    path.push_back(*found);
    p = next_p;
    cls = next_class;
  }
  return path;
}

}  // namespace packer::detail
