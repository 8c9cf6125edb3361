#include "maze_packer/maze_encoder.h"

#include <algorithm>
#include <bitset>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "rom_common/maze_stream.h"

namespace packer {
namespace {

using rom::Bytes;
using rom::DecodeResult;
using rom::Grid;
using rom::kFirstLevelCell;
using rom::kGridCells;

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

constexpr int shape_of(std::uint8_t entry) {
  return entry >> 6;
}
constexpr TileCode tile_of(std::uint8_t entry) {
  return entry & 0x3F;
}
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
// even lengths. A segment is kept only when the cells it frees merge at least as many row runs as
// the column opcodes it costs.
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
  std::array<int, kEnd> owner;  // segment whose chunk frees the cell, or -1
  for (;;) {
    owner.fill(-1);
    for (std::size_t s = 0; s < segments.size(); ++s) {
      if (!kept[s]) {
        continue;
      }
      for (const Chunk& chunk : segments[s].chunks) {
        for (int j = 1; j < chunk.length; ++j) {
          std::size_t p = chunk.bottom - static_cast<std::size_t>(32 * j);
          if (p >= kStart) {
            owner[p] = static_cast<int>(s);
          }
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
      for (int j = 1; j < chunk.length; ++j) {
        std::size_t p = chunk.bottom - static_cast<std::size_t>(32 * j);
        if (p >= kStart) {
          plan.dont_care.set(p);
        }
      }
    }
  }
}

// The row coder tracks the last tile (which the repeat opcode copies) only as far as it
// matters: class 0 stands for every tile that no repeat can use, classes 1 to 7 for the tiles
// that stand side by side most often. Floor is never among them: a floor row does what a
// repeat of floor would.
constexpr int kClasses = 8;

struct Classes {
  std::array<std::uint8_t, level::kTileCount> of_tile{};  // class of each tile code
  std::array<TileCode, kClasses> tile{};
  int count = 1;
};

Classes make_classes(const Target& target) {
  std::array<int, level::kTileCount> pairs{};
  for (std::size_t p = kStart + 1; p < kEnd; ++p) {
    if (target[p] == target[p - 1] && target[p] != kFloor) {
      ++pairs[target[p]];
    }
  }
  std::array<TileCode, level::kTileCount> order;
  for (int t = 0; t < level::kTileCount; ++t) {
    order[t] = static_cast<TileCode>(t);
  }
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

// One opcode before it is given its byte; pattern entries are counted in the row coder's own
// entry list, which may be longer than the four of a table.
struct Move {
  enum class Kind : std::uint8_t {
    kLiteral,
    kPattern,
    kRepeat,
    kWallRow,
    kWallColumn,
    kFloorRow,
    kFloorRowWall
  };
  Kind kind = Kind::kLiteral;
  std::uint8_t count = 0;  // a literal's tile code, otherwise the run length k
  std::uint8_t entry = 0;  // pattern only
};

// `slot` gives the table slot of each of the row coder's entries.
std::uint8_t opcode(const Move& move, std::span<const int> slot) {
  auto k = static_cast<std::uint8_t>(move.count - 1);
  switch (move.kind) {
    case Move::Kind::kLiteral:
      return move.count;
    case Move::Kind::kPattern:
      return static_cast<std::uint8_t>(kPatternOp | slot[move.entry] << 4 | k);
    case Move::Kind::kRepeat:
      return kRepeatOp | k;
    case Move::Kind::kWallRow:
      return kWallRowOp | k;
    case Move::Kind::kWallColumn:
      return kWallColumnOp | k;
    case Move::Kind::kFloorRow:
      return kFloorRowOp | k;
    default:
      return kFloorRowWallOp | k;
  }
}

constexpr std::int16_t kUnreachable = 0x3FFF;

// The fewest opcodes for each class of last tile, side by side. With GCC and Clang they sit in
// one vector register, so the row coder handles all classes in one instruction.
struct Costs {
#if defined(__GNUC__)
  using Lanes = std::int16_t __attribute__((vector_size(2 * kClasses)));
#else
  using Lanes = std::array<std::int16_t, kClasses>;
#endif
  Lanes lanes{};

  static Costs all(std::int16_t value) {
    Costs costs;
    for (int c = 0; c < kClasses; ++c) {
      costs.lanes[c] = value;
    }
    return costs;
  }
  std::int16_t operator[](int c) const {
    return lanes[c];
  }
  void lower(int c, std::int16_t value) {
    if (value < lanes[c]) {
      lanes[c] = value;
    }
  }
};

Costs min_of(const Costs& a, const Costs& b) {
#if defined(__GNUC__)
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

constexpr int kMaxEntries = 16;
constexpr int kKeepClass = -1;  // a move that leaves the last tile as it was
constexpr int kAnyClass = -1;   // a move that works whatever the last tile is

// Shortest stream by dynamic programming over the cursor, from the end backwards: cost[p][c] is
// the fewest opcodes that fill cells p to 1023 when the last tile is of class c. The row coder
// may use any number of pattern entries, which lets one run tell which entries a maze would use.
//
// Runs of one opcode cover many cursor positions, so the fewest opcodes over a span of next
// positions is taken from running minima instead of trying every length: within a run of cells
// that may take a value the span ends where that run does, and a span of fixed width uses the
// minima of aligned blocks, whose two halves cover it.
class RowCoder {
 public:
  RowCoder(const Target& target, const Classes& classes) : target_(target), classes_(classes) {}

  // What depends on the column plan only; kept until the next call.
  void set_plan(const ColumnPlan& plan);
  void solve(std::span<const std::uint8_t> entries);

  std::int16_t cost_from_start(TileCode first_last_tile) const {
    return broken_ ? kUnreachable : cost_[kStart][classes_.of_tile[first_last_tile]];
  }

  // The moves of a shortest stream; nothing when the plan asked for a column run that no entry
  // can write.
  std::optional<std::vector<Move>> moves(TileCode first_last_tile) const;

 private:
  // May cell p be written as tile t? "Don't care" cells may be anything, the bottom cell of a
  // column run nothing but its column opcode.
  bool takes(std::size_t p, TileCode t) const { return code_[p] == t || code_[p] == kAnyCode; }

  // Calls visit(move, next cursor, next class or kKeepClass, class it needs or kAnyClass) for
  // every opcode that may stand at cursor p.
  template <class Visit>
  void for_each_move(std::size_t p, Visit&& visit) const;

  // The fewest opcodes over next positions p + 1 to p + 32, and p + 1 to p + 16.
  Costs window32(std::size_t p) const {
    std::size_t a = p + 1;
    return a % 32 == 0 ? suffix32_[a] : min_of(suffix32_[a], prefix32_[p + 32]);
  }
  Costs window16(std::size_t p) const {
    std::size_t a = p + 1;
    return a % 16 == 0 ? suffix16_[a] : min_of(suffix16_[a], prefix16_[p + 16]);
  }
  // Called at the first cell of each aligned block, once the whole block is known.
  void fill_prefixes(std::size_t p) {
    auto fill = [&](std::array<Costs, kSpan>& prefix, std::size_t width) {
      Costs least = cost_[p];
      for (std::size_t q = p; q < p + width; ++q) {
        prefix[q] = least = min_of(least, cost_[q]);
      }
    };
    if (p % 16 == 0) {
      fill(prefix16_, 16);
    }
    if (p % 32 == 0) {
      fill(prefix32_, 32);
    }
  }

  static constexpr std::uint8_t kAnyCode = 0x40;
  static constexpr std::uint8_t kBlockedCode = 0xFE;

  const Target& target_;
  const Classes& classes_;
  std::vector<std::uint8_t> entries_;
  std::array<int, kMaxEntries> entry_class_{};
  std::array<std::array<std::int8_t, level::kTileCount>, 4> entry_by_tile_{};  // or -1
  std::vector<std::size_t> run_tile_entries_;
  bool broken_ = false;

  // Per cell its tile code, kAnyCode or kBlockedCode; past the end kNoCell.
  std::array<std::uint8_t, kSpan> code_{};
  std::array<std::uint8_t, kEnd> column_length_{};
  std::array<std::optional<Move>, kEnd> column_move_{};
  // Lengths of the runs of cells that may be floor, wall, an entry's or a class's tile from
  // each cell on, capped at 33.
  std::array<std::uint8_t, kSpan + 1> floor_run_{}, wall_run_{};
  std::array<std::array<std::uint8_t, kSpan + 1>, kMaxEntries> entry_run_{};
  std::array<std::array<std::uint8_t, kSpan + 1>, kClasses> class_run_{};
  std::array<std::uint16_t, kSpan + 1> next_dont_care_{};

  std::array<Costs, kSpan> cost_{};
  // Minima from p to the end of its aligned block, and from the block's start to p.
  std::array<Costs, kSpan> suffix32_{}, prefix32_{}, suffix16_{}, prefix16_{};
};

// Run lengths of the cells that take the tile, from kStart on; zero from the end on.
template <class Takes>
void fill_runs(std::array<std::uint8_t, kSpan + 1>& run, Takes takes) {
  std::fill(run.begin() + kEnd, run.end(), 0);
  for (std::size_t p = kEnd; p-- > kStart;) {
    run[p] = takes(p) ? static_cast<std::uint8_t>(std::min(33, run[p + 1] + 1)) : 0;
  }
}

void RowCoder::set_plan(const ColumnPlan& plan) {
  code_.fill(kNoCell);
  for (std::size_t p = kStart; p < kEnd; ++p) {
    column_length_[p] = plan.column_length[p];
    code_[p] = column_length_[p] != 0   ? kBlockedCode
               : plan.dont_care.test(p) ? kAnyCode
                                        : target_[p];
  }
  fill_runs(floor_run_, [&](std::size_t p) { return takes(p, kFloor); });
  fill_runs(wall_run_, [&](std::size_t p) { return takes(p, kWall); });
  for (int c = 1; c < classes_.count; ++c) {
    fill_runs(class_run_[c], [&](std::size_t p) { return takes(p, classes_.tile[c]); });
  }
  next_dont_care_[kSpan] = std::numeric_limits<std::uint16_t>::max();
  for (std::size_t p = kSpan; p-- > 0;) {
    next_dont_care_[p] =
        code_[p] == kAnyCode ? static_cast<std::uint16_t>(p) : next_dont_care_[p + 1];
  }
}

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
      continue;
    }
    slot = static_cast<std::int8_t>(e);
    if ((shape == 1 && tile == kFloor) || (shape == 3 && tile == kWall)) {
      run_tile_entries_.push_back(e);
    } else if (shape == 1) {
      after_floor_class[static_cast<std::size_t>(entry_class_[e])] = true;
    } else if (shape == 3) {
      after_wall_class[static_cast<std::size_t>(entry_class_[e])] = true;
    } else if (shape == 0) {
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
  for (std::size_t p = kStart; p < kEnd; ++p) {
    column_move_[p].reset();
    const auto count = column_length_[p];
    if (count == 0) {
      continue;
    }
    if (target_[p] == kWall) {
      column_move_[p] = Move{Move::Kind::kWallColumn, count, 0};
    } else if (int e = entry_by_tile_[0][target_[p]]; e >= 0) {
      column_move_[p] = Move{Move::Kind::kPattern, count, static_cast<std::uint8_t>(e)};
    } else {
      broken_ = true;
    }
  }

  const Costs unreachable = Costs::all(kUnreachable);
  // Past the end: nothing more to write at exactly 1024, no way on beyond it.
  constexpr std::size_t kBlocksEnd = kEnd + 32;
  static_assert(kBlocksEnd <= kSpan);
  for (std::size_t p = kEnd; p < kBlocksEnd; ++p) {
    cost_[p] = p == kEnd ? Costs{} : unreachable;
  }
  for (std::size_t p = kBlocksEnd; p-- > kEnd;) {
    suffix32_[p] = p % 32 == 31 ? cost_[p] : min_of(cost_[p], suffix32_[p + 1]);
    suffix16_[p] = p % 16 == 15 ? cost_[p] : min_of(cost_[p], suffix16_[p + 1]);
    fill_prefixes(p);
  }

  // What was found for cell p + 1, kept at hand rather than read back from the arrays.
  Costs next = cost_[kEnd];
  Costs next_suffix32 = suffix32_[kEnd], next_suffix16 = suffix16_[kEnd];
  Costs next_floor_span = unreachable, next_wall_span = unreachable;
  std::array<std::int16_t, kClasses> next_class_span{};
  auto finish = [&](std::size_t p, const Costs& cost) {
    cost_[p] = cost;
    next_suffix32 = suffix32_[p] = p % 32 == 31 ? cost : min_of(cost, next_suffix32);
    next_suffix16 = suffix16_[p] = p % 16 == 15 ? cost : min_of(cost, next_suffix16);
    fill_prefixes(p);
    next = cost;
  };

  for (std::size_t p = kEnd; p-- > kStart;) {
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
    auto take = [&](std::size_t e, std::size_t next) {
      set = std::min(set, cost_[next][entry_class_[e]]);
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
    for_entries_at(0, [&](std::size_t e) {
      for (int k = 1; k <= std::min(15, int{entry_run_[e][p]}); k += 2) {
        take(e, p + k);
      }
    });
    if (floor_run_[p + 1] > 0) {
      const int after = floor_run_[p + 1];
      const Costs span = after <= kShortRun ? next_floor_span : window16(p + 1);
      for_entries_at(2, [&](std::size_t e) { set = std::min(set, span[entry_class_[e]]); });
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
      const std::uint8_t past = code_[p + static_cast<std::size_t>(run)];
      if (run <= kShortRun && past < level::kTileCount) {
        if (int e = entry_by_tile_[static_cast<std::size_t>(shape)][past]; e >= 0) {
          take(static_cast<std::size_t>(e), p + static_cast<std::size_t>(run) + 1);
        }
      }
    };
    run_then_tile(1, floors, after_floors16, after_floor_classes);
    run_then_tile(3, walls, after_walls, after_wall_classes);
    for (std::size_t e : run_tile_entries_) {
      // Every cell of the run takes the tile too.
      const int run = shape_of(entries_[e]) == 1 ? floors : walls;
      const TileCode tile = tile_of(entries_[e]);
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
      if (floors <= kLongRun && takes(p + floors, kWall)) {
        keep = min_of(keep, cost_[p + floors + 1]);
      }
    }
    if (walls > 0) {
      next_wall_span = wall_run_[p + 1] > 0 ? min_of(next, next_wall_span) : next;
      keep = min_of(keep, walls <= kShortRun ? next_wall_span : window16(p));
    }
    for (int c = 1; c < classes_.count; ++c) {
      const int same = class_run_[c][p];
      if (same == 0) {
        continue;
      }
      std::int16_t& span = next_class_span[c];
      span = class_run_[c][p + 1] > 0 ? std::min(next[c], span) : next[c];
      keep.lower(c, same <= kLongRun ? span : window32(p)[c]);
    }
    finish(p, one_more(keep, set));
  }
}

template <class Visit>
void RowCoder::for_each_move(std::size_t p, Visit&& visit) const {
  using Kind = Move::Kind;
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
      case 0:
        for (int k = 1; k <= std::min(15, int{entry_run_[e][p]}); k += 2) {
          offer(k, p + k);
        }
        break;
      case 1:
        for (int k = 1; k <= std::min(kShortRun, floors); ++k) {
          if (takes(p + k, tile)) {
            offer(k, p + k + 1);
          }
        }
        break;
      case 2:
        if (takes(p, tile)) {
          for (int k = 1; k <= std::min(kShortRun, int{floor_run_[p + 1]}); ++k) {
            offer(k, p + k + 1);
          }
        }
        break;
      default:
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
      visit(Move{Kind::kRepeat, count(k), 0}, p + k, kKeepClass, c);
    }
  }
}

std::optional<std::vector<Move>> RowCoder::moves(TileCode first_last_tile) const {
  if (broken_) {
    return std::nullopt;
  }
  std::vector<Move> path;
  int cls = classes_.of_tile[first_last_tile];
  std::size_t p = kStart;
  while (p < kEnd) {
    const std::int16_t want = cost_[p][cls];
    std::optional<Move> found;
    std::size_t next_p = 0;
    int next_class = 0;
    for_each_move(p, [&](const Move& move, std::size_t next, int sets, int needs) {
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
    if (!found) {
      return std::nullopt;
    }
    path.push_back(*found);
    p = next_p;
    cls = next_class;
  }
  return path;
}

// How much each pattern entry might save, counted from the cells' neighbours: one opcode for
// each place where it would stand for two. Only a guide to which entries to offer.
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

// One evaluated table and column plan.
struct Trial {
  std::int16_t length = kUnreachable;
  std::size_t first = 1;  // the entry whose tile is the first last tile
};

class Search {
 public:
  explicit Search(const level::Cells& cells)
      : target_(make_target(cells)),
        classes_(make_classes(target_)),
        coder_(std::make_unique<RowCoder>(target_, classes_)) {
    plan_columns(target_, kWall, wall_plan_);
  }

  // The shortest stream found for a given table, over the column plans worth comparing.
  std::optional<EncodedMaze> encode_for(const PatternTable& table) {
    const ColumnPlan* best = best_plan(table, nullptr, kUnreachable, false);
    return emit(table, *best, false);
  }

  // Chooses the table too. One row coder first gets every promising entry at once, and the
  // four entries its stream uses most make the table; then a few other entries are tried in
  // the table's weakest slot, and the column plans are compared for the table.
  std::optional<EncodedMaze> encode() {
    std::vector<std::uint8_t> offered{kIdleEntry, kIdleEntry};  // entry 1 as in a real table
    for (const Candidate& c : candidate_entries(target_)) {
      if (offered.size() == kMaxEntries) {
        break;
      }
      offered.push_back(c.entry);
    }
    // Wall columns nearly always pay; column runs of tiles are worth a second look.
    const ColumnPlan* plan = &wall_plan_;
    Trial survey = evaluate(offered, wall_plan_, true);
    with_tiles(offered, survey_plan_);
    if (survey_plan_.dont_care != wall_plan_.dont_care) {
      Trial with_tile_columns = evaluate(offered, survey_plan_, true);
      if (with_tile_columns.length < survey.length) {
        plan = &survey_plan_;
        survey = with_tile_columns;
      } else {
        evaluate(offered, wall_plan_, true);
      }
    }
    std::vector<int> uses(offered.size(), 0);
    if (auto path = coder_->moves(tile_of(offered[survey.first]))) {
      for (const Move& move : *path) {
        if (move.kind != Move::Kind::kPattern) {
          continue;
        }
        // A column run of k cells spares the row coder the k - 1 cells above it, so it
        // counts as that many uses. Only shape-0 columns have even lengths.
        const bool column = shape_of(offered[move.entry]) == 0 && move.count % 2 == 0;
        uses[move.entry] += column ? move.count - 1 : 1;
      }
    }
    std::vector<std::size_t> ranked;
    for (std::size_t e = 2; e < offered.size(); ++e) {
      if (uses[e] > 0) {
        ranked.push_back(e);
      }
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [&](std::size_t a, std::size_t b) { return uses[a] > uses[b]; });

    PatternTable table;
    table.fill(kIdleEntry);
    const std::size_t filled = std::min<std::size_t>(table.size(), ranked.size());
    for (std::size_t i = 0; i < filled; ++i) {
      table[i] = offered[ranked[i]];
    }
    // Column runs of a tile need its shape-0 entry in the table.
    if (plan == &survey_plan_) {
      plan = &with_tiles(table, tile_plan_);
    }
    std::int16_t length = evaluate(table, *plan, true).length;

    constexpr std::size_t kSpares = 2;
    for (std::size_t i = filled; i < std::min(ranked.size(), filled + kSpares); ++i) {
      PatternTable trial = table;
      trial[filled - 1] = offered[ranked[i]];
      if (plan == &tile_plan_) {
        with_tiles(trial, tile_plan_);
      }
      std::int16_t l = evaluate(trial, *plan, true).length;
      if (l < length) {
        length = l;
        table = trial;
      }
    }
    if (plan == &tile_plan_) {
      with_tiles(table, tile_plan_);
    }
    return emit(table, *best_plan(table, plan, length, true), true);
  }

 private:
  // Wall columns and column runs of the tiles of the shape-0 entries.
  ColumnPlan& with_tiles(std::span<const std::uint8_t> entries, ColumnPlan& plan) {
    if (solved_plan_ == &plan) {
      solved_plan_ = nullptr;
    }
    if (planned_ == &plan) {
      planned_ = nullptr;
    }
    plan = wall_plan_;
    for (std::uint8_t entry : entries) {
      if (shape_of(entry) == 0 && tile_of(entry) != kWall) {
        plan_columns(target_, tile_of(entry), plan);
      }
    }
    return plan;
  }

  // The plan that gives the table its shortest stream: `known` (already evaluated at `length`)
  // or one of none, wall columns, and wall and tile columns.
  const ColumnPlan* best_plan(const PatternTable& table, const ColumnPlan* known,
                              std::int16_t length, bool may_reorder) {
    const ColumnPlan* best = known;
    if (known != &tile_plan_) {
      with_tiles(table, tile_plan_);
    }
    for (const ColumnPlan* plan : {&no_plan_, &wall_plan_, &tile_plan_}) {
      if (plan == known) {
        continue;
      }
      if (plan != &no_plan_ &&
          plan->dont_care == (plan == &tile_plan_ ? wall_plan_ : no_plan_).dont_care)
        continue;
      std::int16_t l = evaluate(table, *plan, may_reorder).length;
      if (best == nullptr || l < length) {
        length = l;
        best = plan;
      }
    }
    return best;
  }

  // Any entry may give the first last tile when the table may be reordered; otherwise entry 1
  // does.
  Trial evaluate(std::span<const std::uint8_t> entries, const ColumnPlan& plan, bool may_reorder) {
    if (&plan != planned_) {
      coder_->set_plan(plan);
      planned_ = &plan;
    }
    coder_->solve(entries);
    solved_plan_ = &plan;
    solved_entries_.assign(entries.begin(), entries.end());
    Trial trial;
    trial.length = coder_->cost_from_start(tile_of(entries[1]));
    if (may_reorder) {
      for (std::size_t e = 0; e < entries.size(); ++e) {
        std::int16_t length = coder_->cost_from_start(tile_of(entries[e]));
        if (length < trial.length) {
          trial = {length, e};
        }
      }
    }
    return trial;
  }

  std::optional<EncodedMaze> emit(const PatternTable& table, const ColumnPlan& plan,
                                  bool may_reorder) {
    Trial trial;
    bool solved =
        solved_plan_ == &plan &&
        std::equal(table.begin(), table.end(), solved_entries_.begin(), solved_entries_.end());
    if (solved) {
      trial.length = coder_->cost_from_start(tile_of(table[1]));
      if (may_reorder) {
        for (std::size_t e = 0; e < table.size(); ++e) {
          std::int16_t length = coder_->cost_from_start(tile_of(table[e]));
          if (length < trial.length) {
            trial = {length, e};
          }
        }
      }
    } else {
      trial = evaluate(table, plan, may_reorder);
    }
    auto path = coder_->moves(tile_of(table[trial.first]));
    if (!path) {
      return std::nullopt;
    }

    // The entry that gives the first last tile moves to slot 1.
    std::array<int, 4> slot{0, 1, 2, 3};
    std::swap(slot[1], slot[trial.first]);
    EncodedMaze maze;
    for (std::size_t e = 0; e < table.size(); ++e) {
      maze.patterns[static_cast<std::size_t>(slot[e])] = table[e];
    }
    maze.stream.reserve(path->size());
    for (const Move& move : *path) {
      maze.stream.push_back(opcode(move, slot));
    }
    return maze;
  }

  Target target_;
  Classes classes_;
  std::unique_ptr<RowCoder> coder_;
  ColumnPlan no_plan_;
  ColumnPlan wall_plan_;
  ColumnPlan survey_plan_;                   // wall and tile columns for all entries offered
  ColumnPlan tile_plan_;                     // wall and tile columns for the table
  const ColumnPlan* planned_ = nullptr;      // the plan the row coder holds
  const ColumnPlan* solved_plan_ = nullptr;  // and the plan and entries it last solved for
  std::vector<std::uint8_t> solved_entries_;
};

std::optional<UnencodableCell> first_unencodable(const level::Cells& cells) {
  for (std::size_t k = 0; k < cells.size(); ++k) {
    if (cells[k] > level::kMaxTileCode) {
      return UnencodableCell{k, cells[k]};
    }
  }
  return std::nullopt;
}

// The encoder's own check that the stream decodes back to the cells; should it ever fail, the
// literal stream, which always does, is given instead.
EncodedMaze checked(std::optional<EncodedMaze> maze, const PatternTable& table,
                    const level::Cells& cells) {
  if (maze) {
    level::LevelHeader header;
    std::copy(maze->patterns.begin(), maze->patterns.end(), header.bytes.begin() + 7);
    Grid grid = rom::initial_grid();
    DecodeResult result = rom::decode_maze_stream(maze->stream, 0, header, grid);
    if (result.clean() && result.bytes_read == maze->stream.size() &&
        maze->stream.size() <= cells.size() &&
        std::equal(cells.begin(), cells.end(), grid.begin() + kStart)) {
      return *maze;
    }
  }
  return EncodedMaze{table, Bytes(cells.begin(), cells.end())};
}

}  // namespace

std::string UnencodableCell::message() const {
  return "cell " + std::to_string(cell) + " (row " + std::to_string(cell / 32 + 1) + ", column " +
         std::to_string(cell % 32) + ") holds " + std::to_string(value) +
         "; a maze cell must be a tile code from 0 to 63";
}

EncodeResult encode_maze_stream(const level::Cells& cells) {
  if (auto bad = first_unencodable(cells)) {
    return *bad;
  }
  Search search(cells);
  PatternTable idle;
  idle.fill(kIdleEntry);
  return checked(search.encode(), idle, cells);
}

EncodeResult encode_maze_stream(const level::Cells& cells, const PatternTable& patterns) {
  if (auto bad = first_unencodable(cells)) {
    return *bad;
  }
  Search search(cells);
  return checked(search.encode_for(patterns), patterns, cells);
}

}  // namespace packer
