// The row coder describes its moves twice: once folded into the running minima of solve(),
// once one by one for moves() to walk a shortest path. Should the two ever disagree, moves()
// finds no path or a wrong one, and the encoder quietly gives the 992-byte literal stream.
// These tests hold solve()'s costs against a plain dynamic programme over the moves that
// visit_moves() offers, and check each offered move against what its opcode writes.
#include "maze_packer/row_coder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "maze_packer/column_plan.h"
#include "maze_packer/target_grid.h"
#include "rom_common/maze_opcodes.h"
#include "tools/sample_set.h"

namespace packer::detail {
namespace {

using level::kFloor;
using level::kWall;
using level::TileCode;
using rom::kFirstLevelCell;
using rom::kGridCells;
using rom::make_entry;
using rom::shape_of;
using rom::tile_of;
using Kind = Move::Kind;

constexpr std::uint8_t run(TileCode t) {
  return make_entry(rom::kRunShape, t);
}
constexpr std::uint8_t floors_then(TileCode t) {
  return make_entry(rom::kFloorsThenTileShape, t);
}
constexpr std::uint8_t then_floors(TileCode t) {
  return make_entry(rom::kTileThenFloorsShape, t);
}
constexpr std::uint8_t walls_then(TileCode t) {
  return make_entry(rom::kWallsThenTileShape, t);
}

constexpr TileCode kDoor = 14;
constexpr TileCode kGhost = 18;
constexpr TileCode kGenerator = 30;
constexpr TileCode kTreasure = 46;
constexpr TileCode kFood = 50;

// Entry lists of the kinds the search hands the row coder, solved one after another on one
// coder as the search does: whatever an earlier list left behind must not leak into a later
// one. Duplicates follow lists that had other entries in the same places.
const std::vector<std::vector<std::uint8_t>> kEntryLists = {
    {kIdleEntry, kIdleEntry, kIdleEntry, kIdleEntry},
    {kIdleEntry, kIdleEntry, run(kTreasure), floors_then(kGhost), then_floors(kWall),
     walls_then(kDoor), run(kGenerator), run(kFood), floors_then(kTreasure), walls_then(kGhost),
     then_floors(kGhost), run(kGhost), floors_then(kFloor), walls_then(kWall), run(kDoor),
     then_floors(kFood)},
    {run(kTreasure), kIdleEntry, kIdleEntry, kIdleEntry},
    {run(kGhost), run(kFood), floors_then(kGhost), walls_then(kTreasure)},
    {run(kGhost), run(kGhost), run(kGhost), run(kGhost)},
    {floors_then(kFloor), walls_then(kWall), then_floors(kGhost), run(kTreasure)},
    {walls_then(kGhost), walls_then(kGhost), floors_then(kDoor), floors_then(kDoor)},
};

// A test maze: the designed ones of the sample set and a few made to stress the coder.
struct Maze {
  std::string name;
  level::Cells cells;
};

void PrintTo(const Maze& maze, std::ostream* out) {
  *out << maze.name;
}

std::vector<Maze> mazes() {
  std::vector<Maze> list;
  const std::vector<level::Level> samples = tools::sample_levels();
  // Hand drawn (1, 2), then one of each generated kind.
  for (int n : {1, 2, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}) {
    list.push_back(
        {"sample maze " + std::to_string(n), samples[static_cast<std::size_t>(n - 1)].cells});
  }
  std::mt19937 rng(5);
  const TileCode few[] = {kFloor, kWall, kGhost, kTreasure, kFood, kDoor};
  level::Cells mixed;
  for (auto& cell : mixed) {
    cell = few[rng() % 6];
  }
  list.push_back({"six tiles at random", mixed});
  level::Cells noise;
  for (auto& cell : noise) {
    cell = static_cast<TileCode>(rng() % 64);
  }
  list.push_back({"noise", noise});
  level::Cells stripes;
  for (std::size_t k = 0; k < stripes.size(); ++k) {
    stripes[k] = (k / 32) % 3 == 0 ? kWall : (k % 5 == 0 ? kGhost : kFloor);
  }
  list.push_back({"stripes", stripes});
  return list;
}

// The plans the search compares: none, wall columns, and wall and tile columns for the run-shape
// entries of the list (the tiles whose columns the list can write).
std::vector<std::pair<std::string, ColumnPlan>> plans_for(
    const Target& target, const std::vector<std::uint8_t>& entries) {
  ColumnPlan walls;
  plan_columns(target, kWall, walls);
  ColumnPlan tiles = walls;
  for (std::uint8_t entry : entries) {
    if (shape_of(entry) == rom::kRunShape && tile_of(entry) != kWall) {
      plan_columns(target, tile_of(entry), tiles);
    }
  }
  return {{"no columns", ColumnPlan{}}, {"wall columns", walls}, {"tile columns", tiles}};
}

// What a move's opcode writes, as the stream's format says: its row cells in order, or for a
// column run its tile and length, and the cursor after it.
struct Effect {
  // The row cells from the cursor on, in order: at most a long run and one more.
  std::array<TileCode, rom::kLongRun + 1> row_cells{};
  std::size_t row_count = 0;
  bool column = false;
  TileCode tile = 0;  // the column's tile, or the tile that becomes the last tile
  bool sets_last_tile = false;
  std::size_t next = 0;
};

Effect effect_of(const Move& move, const std::vector<std::uint8_t>& entries, std::size_t p,
                 TileCode last_tile) {
  Effect effect;
  auto row = [&](TileCode v, int k) {
    for (int i = 0; i < k && effect.row_count < effect.row_cells.size(); ++i) {
      effect.row_cells[effect.row_count++] = v;
    }
  };
  const int k = move.count;
  switch (move.kind) {
    case Kind::kLiteral:
      row(move.count, 1);
      effect.tile = move.count;
      effect.sets_last_tile = true;
      break;
    case Kind::kRepeat:
      row(last_tile, k);
      break;
    case Kind::kWallRow:
      row(kWall, k);
      break;
    case Kind::kFloorRow:
      row(kFloor, k);
      break;
    case Kind::kFloorRowWall:
      row(kFloor, k);
      row(kWall, 1);
      break;
    case Kind::kWallColumn:
      effect.column = true;
      effect.tile = kWall;
      break;
    case Kind::kPattern: {
      const std::uint8_t entry = entries[move.entry];
      const TileCode t = tile_of(entry);
      effect.tile = t;
      effect.sets_last_tile = true;
      switch (shape_of(entry)) {
        case rom::kRunShape:
          if (k % 2 == 0) {
            effect.column = true;
          } else {
            row(t, k);
          }
          break;
        case rom::kFloorsThenTileShape:
          row(kFloor, k);
          row(t, 1);
          break;
        case rom::kTileThenFloorsShape:
          row(t, 1);
          row(kFloor, k);
          break;
        default:
          row(kWall, k);
          row(t, 1);
          break;
      }
      break;
    }
  }
  effect.next = effect.column ? p + 1 : p + effect.row_count;
  return effect;
}

// The longest run a move's opcode can carry.
int longest(const Move& move) {
  switch (move.kind) {
    case Kind::kRepeat:
    case Kind::kFloorRow:
    case Kind::kFloorRowWall:
      return rom::kLongRun;
    default:
      return rom::kShortRun;
  }
}

class RowCoderAgreement : public testing::TestWithParam<Maze> {};

TEST_P(RowCoderAgreement, SolvedCostsAreThoseOfAPlainProgrammeOverTheOfferedMoves) {
  const Target target = make_target(GetParam().cells);
  const Classes classes = make_classes(target);
  RowCoder coder(target, classes);
  for (std::size_t list = 0; list < kEntryLists.size(); ++list) {
    const std::vector<std::uint8_t>& entries = kEntryLists[list];
    for (const auto& named_plan : plans_for(target, entries)) {
      // Not a structured binding: em++'s clang 14 cannot capture one in the lambda below.
      const std::string& plan_name = named_plan.first;
      const ColumnPlan& plan = named_plan.second;
      SCOPED_TRACE(plan_name + ", entry list " + std::to_string(list));
      coder.set_plan(plan);
      coder.solve(entries);
      ASSERT_LT(coder.cost_from_start(tile_of(entries[1])), kUnreachable)
          << "the plan asks for a column that no entry writes";

      // plain[p][c]: the fewest opcodes from cursor p with a last tile of class c, over every
      // move that visit_moves offers, with no shortcuts.
      std::vector<std::array<int, kClasses>> plain(kGridCells + 1);
      plain[kGridCells].fill(0);
      int bad_moves = 0;
      for (std::size_t p = kGridCells; p-- > kFirstLevelCell;) {
        plain[p].fill(kUnreachable);
        coder.visit_moves(p, [&](const Move& move, std::size_t next, int sets, int needs) {
          // The move as its opcode would write it; only a repeat reads the last tile, and it
          // names the class it needs.
          const TileCode last = needs == kAnyClass ? kFloor : classes.tile[needs];
          const Effect effect = effect_of(move, entries, p, last);
          bool sound =
              next == effect.next && next <= kGridCells &&
              (move.kind == Kind::kLiteral || (move.count >= 1 && move.count <= longest(move)));
          for (std::size_t i = 0; i < effect.row_count; ++i) {
            sound = sound && p + i < kGridCells && coder.takes(p + i, effect.row_cells[i]);
          }
          if (effect.column) {
            // A column run stands only where the plan put it, with the plan's length.
            sound = sound && plan.column_length[p] == move.count && target[p] == effect.tile;
          }
          if (effect.sets_last_tile) {
            sound = sound && sets == classes.of_tile[effect.tile];
          } else {
            sound = sound && sets == kKeepClass;
          }
          if (!sound && bad_moves++ < 5) {
            ADD_FAILURE() << "cursor " << p << ": move of kind " << static_cast<int>(move.kind)
                          << " and count " << int{move.count}
                          << " does not write what the plan asks";
          }
          if (next > kGridCells) {
            return;
          }
          for (int c = 0; c < classes.count; ++c) {
            if (needs == kAnyClass || needs == c) {
              const int after = sets == kKeepClass ? c : sets;
              plain[p][c] = std::min(plain[p][c], 1 + plain[next][after]);
            }
          }
        });
        for (int c = 0; c < classes.count; ++c) {
          plain[p][c] = std::min<int>(plain[p][c], kUnreachable);
        }
      }
      EXPECT_EQ(bad_moves, 0);

      int mismatches = 0;
      for (std::size_t p = kFirstLevelCell; p < kGridCells; ++p) {
        for (int c = 0; c < classes.count; ++c) {
          const int solved = std::min<int>(coder.cost(p, c), kUnreachable);
          if (solved != plain[p][c] && mismatches++ < 5) {
            ADD_FAILURE() << "cursor " << p << ", class " << c << ": solve() gives " << solved
                          << " opcodes, the offered moves " << plain[p][c];
          }
        }
      }
      EXPECT_EQ(mismatches, 0);

      // And moves() walks one such path, of exactly that length.
      for (std::uint8_t entry : entries) {
        const auto path = coder.moves(tile_of(entry));
        ASSERT_TRUE(path.has_value());
        EXPECT_EQ(static_cast<std::int16_t>(path->size()), coder.cost_from_start(tile_of(entry)));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Mazes, RowCoderAgreement, testing::ValuesIn(mazes()),
                         [](const testing::TestParamInfo<Maze>& test) {
                           std::string name;
                           for (char ch : test.param.name) {
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace packer::detail
