// The row coder of the maze encoder: the shortest stream for a target grid, a column plan and a
// list of pattern entries, by dynamic programming over the cursor. Internal to maze_packer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "level_editor/core/level.h"
#include "maze_packer/column_plan.h"
#include "maze_packer/target_grid.h"
#include "rom_common/maze_opcodes.h"

namespace packer::detail {

// The row coder tracks the last tile (which the repeat opcode copies) only as far as it
// matters: class 0 stands for every tile that no repeat can use, classes 1 to 7 for the tiles
// that stand side by side most often. Floor is never among them: a floor row does what a
// repeat of floor would.
inline constexpr int kClasses = 8;

struct Classes {
  std::array<std::uint8_t, level::kTileCount> of_tile{};  // class of each tile code
  std::array<level::TileCode, kClasses> tile{};
  int count = 1;
};

Classes make_classes(const Target& target);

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

// The opcode byte of a move; `slot` gives the table slot of each of the row coder's entries.
std::uint8_t opcode(const Move& move, std::span<const int> slot);

inline constexpr std::int16_t kUnreachable = 0x3FFF;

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

inline constexpr int kMaxEntries = 16;
inline constexpr int kKeepClass = -1;  // a move that leaves the last tile as it was
inline constexpr int kAnyClass = -1;   // a move that works whatever the last tile is

// Shortest stream by dynamic programming over the cursor, from the end backwards: cost[p][c] is
// the fewest opcodes that fill cells p to 1023 when the last tile is of class c. The row coder
// may use any number of pattern entries, which lets one run tell which entries a maze would use.
//
// Runs of one opcode cover many cursor positions, so the fewest opcodes over a span of next
// positions is taken from running minima instead of trying every length: within a run of cells
// that may take a value the span ends where that run does, and a span of fixed width uses the
// minima of aligned blocks, whose two halves cover it. The moves themselves are described a
// second time, one by one, for moves() to walk a shortest path; the two must agree.
class RowCoder {
 public:
  RowCoder(const Target& target, const Classes& classes) : target_(target), classes_(classes) {}

  // What depends on the column plan only; kept until the next call.
  void set_plan(const ColumnPlan& plan);
  void solve(std::span<const std::uint8_t> entries);

  std::int16_t cost_from_start(level::TileCode first_last_tile) const {
    return broken_ ? kUnreachable : cost(rom::kFirstLevelCell, classes_.of_tile[first_last_tile]);
  }

  // The moves of a shortest stream; nothing when the plan asked for a column run that no entry
  // can write.
  std::optional<std::vector<Move>> moves(level::TileCode first_last_tile) const;

  // What the last solve found: the fewest opcodes from cursor p (32 to 1024) with a last tile of
  // class cls. At or above kUnreachable when there is no way.
  std::int16_t cost(std::size_t p, int cls) const { return cost_[p][cls]; }

  // May cell p be written as tile t? "Don't care" cells may be anything, the bottom cell of a
  // column run nothing but its column opcode.
  bool takes(std::size_t p, level::TileCode t) const {
    return code_[p] == t || code_[p] == kAnyCode;
  }

  // Calls visit(move, next cursor, next class or kKeepClass, class it needs or kAnyClass) for
  // every opcode that may stand at cursor p, as moves() sees them.
  using MoveVisitor = std::function<void(const Move&, std::size_t, int, int)>;
  void visit_moves(std::size_t p, const MoveVisitor& visit) const;

 private:
  template <class Visit>
  void for_each_move(std::size_t p, Visit&& visit) const;

  // The running minima are kept over aligned blocks one long run or one short run wide.
  static constexpr std::size_t kLongBlock = rom::kLongRun;
  static constexpr std::size_t kShortBlock = rom::kShortRun;

  // The fewest opcodes over next positions p + 1 to p + 32, and p + 1 to p + 16.
  Costs window32(std::size_t p) const;
  Costs window16(std::size_t p) const;
  // Called at the first cell of each aligned block, once the whole block is known.
  void fill_prefixes(std::size_t p);

  static constexpr std::uint8_t kAnyCode = level::kTileCount;  // above every tile code
  static constexpr std::uint8_t kBlockedCode = 0xFE;

  // A run length as the arrays below hold it: capped one past the longest run.
  using RunLengths = std::array<std::uint8_t, kSpan + 1>;

  const Target& target_;
  const Classes& classes_;
  std::vector<std::uint8_t> entries_;
  std::array<int, kMaxEntries> entry_class_{};
  // The first entry of each shape and tile, or -1.
  std::array<std::array<std::int8_t, level::kTileCount>, rom::kShapeCount> entry_by_tile_{};
  std::vector<std::size_t> run_tile_entries_;
  bool broken_ = false;

  // Per cell its tile code, kAnyCode or kBlockedCode; past the end kNoCell.
  std::array<std::uint8_t, kSpan> code_{};
  std::array<std::uint8_t, rom::kGridCells> column_length_{};
  std::array<std::optional<Move>, rom::kGridCells> column_move_{};
  // Lengths of the runs of cells that may be floor, wall, an entry's or a class's tile from
  // each cell on.
  RunLengths floor_run_{}, wall_run_{};
  std::array<RunLengths, kMaxEntries> entry_run_{};
  std::array<RunLengths, kClasses> class_run_{};
  std::array<std::uint16_t, kSpan + 1> next_dont_care_{};

  std::array<Costs, kSpan> cost_{};
  // Minima from p to the end of its aligned block, and from the block's start to p.
  std::array<Costs, kSpan> suffix32_{}, prefix32_{}, suffix16_{}, prefix16_{};
};

}  // namespace packer::detail
