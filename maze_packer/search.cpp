#include "maze_packer/search.h"

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <vector>

#include "maze_packer/column_plan.h"
#include "maze_packer/row_coder.h"
#include "maze_packer/target_grid.h"
#include "rom_common/maze_opcodes.h"

namespace packer::detail {
namespace {

using level::kColumns;
using level::kFloor;
using level::kWall;
using level::TileCode;
using rom::kFirstLastTileEntry;
using rom::kFirstLevelCell;
using rom::kFloorsThenTileShape;
using rom::kGridCells;
using rom::kRunShape;
using rom::kShapeCount;
using rom::kTileThenFloorsShape;
using rom::kWallsThenTileShape;
using rom::make_entry;
using rom::shape_of;
using rom::tile_of;

// How much each pattern entry might save, counted from the cells' neighbours: one opcode for
// each place where it would stand for two. Only a guide to which entries to offer.
struct Candidate {
  std::uint8_t entry;
  int score;
};

std::vector<Candidate> candidate_entries(const Target& target) {
  std::array<std::array<int, level::kTileCount>, kShapeCount> score{};
  for (std::size_t p = kFirstLevelCell; p < kGridCells; ++p) {
    TileCode t = target[p];
    TileCode before = p > kFirstLevelCell ? target[p - 1] : kNoCell;
    TileCode after = target[p + 1];
    TileCode above = p >= kFirstLevelCell + kColumns ? target[p - kColumns] : kNoCell;
    TileCode below = target[p + kColumns];
    if (t != kFloor && t != kWall) {
      score[kFloorsThenTileShape][t] += before == kFloor;
      score[kTileThenFloorsShape][t] += after == kFloor;
      score[kWallsThenTileShape][t] += before == kWall;
      score[kRunShape][t] += (after == t && before != t) + (above == t && below == t);
    } else if (t == kWall) {
      score[kTileThenFloorsShape][t] += after == kFloor && before != kFloor;
    } else {
      score[kWallsThenTileShape][t] += before == kWall && after != kFloor;
    }
  }
  std::vector<Candidate> list;
  for (int shape = 0; shape < kShapeCount; ++shape) {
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
  std::size_t first = kFirstLastTileEntry;  // the entry whose tile is the first last tile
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
        const bool column = shape_of(offered[move.entry]) == kRunShape && move.count % 2 == 0;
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
      if (shape_of(entry) == kRunShape && tile_of(entry) != kWall) {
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
    return first_tile_trial(entries, may_reorder);
  }

  // The length of the last solve's stream, with entry 1 giving the first last tile, or when the
  // table may be reordered, whichever entry gives the shortest stream.
  Trial first_tile_trial(std::span<const std::uint8_t> entries, bool may_reorder) const {
    Trial trial;
    trial.length = coder_->cost_from_start(tile_of(entries[kFirstLastTileEntry]));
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
    bool solved =
        solved_plan_ == &plan &&
        std::equal(table.begin(), table.end(), solved_entries_.begin(), solved_entries_.end());
    Trial trial =
        solved ? first_tile_trial(table, may_reorder) : evaluate(table, plan, may_reorder);
    auto path = coder_->moves(tile_of(table[trial.first]));
    if (!path) {
      return std::nullopt;
    }

    // The entry that gives the first last tile moves to slot 1.
    std::array<int, level::kPatternTableEntries> slot{0, 1, 2, 3};
    std::swap(slot[kFirstLastTileEntry], slot[trial.first]);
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

}  // namespace

std::optional<EncodedMaze> search_stream(const level::Cells& cells) {
  return Search(cells).encode();
}

std::optional<EncodedMaze> search_stream(const level::Cells& cells, const PatternTable& table) {
  return Search(cells).encode_for(table);
}

}  // namespace packer::detail
