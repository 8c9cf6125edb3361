// Figures for packing into a whole ROM set:
// - the live budget of one changed maze, over the sample set's mazes: median and worst of one
//   answer (target: median under 1 ms, worst under 3 ms), alone, and grown past its record
//   with another maze of its bank made bare, where only moving records makes room;
// - a pack of the sample set that moves records to make room (target: under 30 ms): maze 52
//   made bare, maze 50 grown past either record but not past both;
// - pack of all 117 mazes where re-encoding does work (target: under 0.5 s): a set whose
//   streams come from a plainer encoder (literals and repeats only, as another tool might
//   write them), all 117 extracted mazes given back with one maze of each bank made larger;
// - the encoder's total over the sample set's 116 clean mazes and over 120 mazes unlike them
//   (random walls, rooms and corridors, mirrored halves, sparse, dense; fixed seed), and the
//   bytes re-encoding frees on both when they are stored by the plainer encoder.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "level_editor/core/level.h"
#include "maze_packer/maze_encoder.h"
#include "maze_packer/rom_set_pack.h"
#include "rom_common/maze_directory.h"
#include "rom_common/rom_set.h"
#include "tools/sample_set.h"

namespace {

const tools::SampleSet& sample_set() {
  static const tools::SampleSet set = tools::build_sample_set().value();
  return set;
}

// The plainer encoder: each run of one tile as a literal and repeats, floor as floor rows.
rom::Bytes plain_stream(const level::Cells& cells) {
  rom::Bytes stream;
  for (std::size_t k = 0; k < cells.size();) {
    std::size_t end = k;
    while (end < cells.size() && cells[end] == cells[k])
      ++end;
    std::size_t left = end - k;
    if (cells[k] != 0) {
      stream.push_back(cells[k]);
      --left;
    }
    const std::uint8_t opcode = cells[k] == 0 ? 0xC0 : 0x80;
    while (left > 0) {
      std::size_t run = std::min<std::size_t>(32, left);
      stream.push_back(static_cast<std::uint8_t>(opcode + run - 1));
      left -= run;
    }
    k = end;
  }
  return stream;
}

// The levels stored bank by bank by the plainer encoder, pattern tables zero; the number of
// mazes that did not fit their bank (then stored as the first maze of it again).
struct PlainSet {
  rom::RomPair program{rom::kProgramChipSize};
  int shared = 0;
};

PlainSet plain_set(const std::vector<level::Level>& levels) {
  PlainSet set;
  for (const rom::Bank& bank : rom::kBankTable) {
    std::size_t at = bank.base == 0 ? rom::kDirectoryEnd : bank.base;
    std::size_t first_at = at;
    for (int maze = bank.first_maze; maze <= bank.last_maze; ++maze) {
      const level::Level& level = levels[static_cast<std::size_t>(maze - 1) % levels.size()];
      rom::Bytes record(level.header.bytes.begin(), level.header.bytes.begin() + 7);
      record.resize(level::kHeaderSize, 0);
      rom::Bytes stream = plain_stream(level.cells);
      record.insert(record.end(), stream.begin(), stream.end());
      std::size_t place = at;
      if (at + record.size() > bank.base + rom::kBankSize) {
        place = first_at;  // shares the bank's first record
        ++set.shared;
      } else {
        for (std::size_t i = 0; i < record.size(); ++i)
          set.program.set_byte(at + i, record[i]);
        at += record.size();
      }
      set.program.set_long_word(rom::directory_entry_offset(maze),
                                0x00030000u | static_cast<std::uint32_t>(place - bank.base));
    }
  }
  return set;
}

// 120 mazes unlike the sample set's, 24 of each kind.
std::vector<level::Level> unlike_levels() {
  std::mt19937 random(0x5EED);
  auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::vector<level::Level> levels;
  for (int kind = 0; kind < 5; ++kind) {
    for (int n = 0; n < 24; ++n) {
      level::Level level;
      auto at = [&](int row, int column) -> level::TileCode& {
        return level.cells[static_cast<std::size_t>(row * 32 + column)];
      };
      switch (kind) {
        case 0:  // random walls
          for (auto& cell : level.cells)
            cell = below(3) == 0 ? level::kWall : level::kFloor;
          break;
        case 1:  // rooms and corridors
          for (int room = 0; room < 8; ++room) {
            int top = below(25), left = below(25), h = 3 + below(6), w = 3 + below(6);
            for (int r = top; r < std::min(31, top + h); ++r) {
              for (int c = left; c < std::min(32, left + w); ++c) {
                bool edge = r == top || r == top + h - 1 || c == left || c == left + w - 1;
                at(r, c) = edge ? level::kWall
                                : static_cast<level::TileCode>(below(4) == 0 ? 20 + below(20) : 0);
              }
            }
          }
          break;
        case 2:  // mirrored halves
          for (int r = 0; r < 31; ++r) {
            for (int c = 0; c < 16; ++c) {
              level::TileCode t = below(4) == 0 ? static_cast<level::TileCode>(below(64)) : 0;
              at(r, c) = at(r, 31 - c) = t;
            }
          }
          break;
        case 3:  // sparse
          for (int i = 0; i < 30; ++i)
            at(below(31), below(32)) = static_cast<level::TileCode>(below(64));
          break;
        default:  // dense
          for (auto& cell : level.cells)
            cell = static_cast<level::TileCode>(below(64));
          break;
      }
      levels.push_back(level);
    }
  }
  return levels;
}

std::size_t encoded_total(const std::vector<level::Level>& levels) {
  std::size_t total = 0;
  for (const level::Level& level : levels)
    total += packer::encode_maze_stream(level.cells).value().stream.size();
  return total;
}

// What re-encoding every maze of a set would free.
std::size_t reencoding_frees(const rom::RomPair& program) {
  const packer::BudgetPlanner planner{rom::RomSet(program)};
  std::size_t total = 0;
  for (int maze = 1; maze <= rom::kMazeCount; ++maze)
    total += planner.reencoding_gain(maze);
  return total;
}

void BM_BudgetOneChange(benchmark::State& state) {
  const rom::RomSet set(sample_set().program);
  const packer::BudgetPlanner planner(set);
  std::vector<double> times;
  for (auto _ : state) {
    times.clear();
    for (int maze = 1; maze < rom::kMazeCount; ++maze) {
      level::Level level = sample_set().levels[static_cast<std::size_t>(maze - 1)];
      level.cells[500] = level.cells[500] == level::kWall ? level::kFloor : level::kWall;
      auto start = std::chrono::steady_clock::now();
      auto budget = planner.budget(maze, level);
      auto end = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(budget);
      times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
  }
  std::sort(times.begin(), times.end());
  state.counters["median_ms"] = times[times.size() / 2];
  state.counters["worst_ms"] = times.back();
}
BENCHMARK(BM_BudgetOneChange)->Unit(benchmark::kMillisecond);

// `from` with its first `cells` cells made noise: its record grows by about a byte a cell.
level::Level grown(const level::Level& from, std::size_t cells) {
  level::Level level = from;
  for (std::size_t k = 0; k < cells && k < level::kCellCount; ++k)
    level.cells[k] = static_cast<level::TileCode>((k * 2654435761u >> 7) % level::kTileCount);
  return level;
}

std::size_t record_size(const level::Level& level) {
  return level::kHeaderSize + packer::encode_maze_stream(level.cells).value().stream.size();
}

// Maze n's level grown until its record is larger than `than`.
level::Level grown_past(int maze, std::size_t than) {
  const level::Level& own = sample_set().levels[static_cast<std::size_t>(maze - 1)];
  level::Level level = own;
  for (std::size_t cells = 0; record_size(level) <= than && cells <= level::kCellCount; ++cells)
    level = grown(own, cells);
  return level;
}

void BM_BudgetWithMoving(benchmark::State& state) {
  const rom::RomSet set(sample_set().program);
  const packer::BudgetPlanner planner(set);
  // Each maze grown 20 bytes past its record, the maze two after it in its bank made bare.
  std::vector<int> mazes;
  std::vector<level::Level> levels;
  std::vector<packer::Replacement> others;
  for (const rom::Bank& bank : rom::kBankTable) {
    for (int maze = bank.first_maze; maze + 2 <= bank.last_maze; ++maze) {
      mazes.push_back(maze);
      levels.push_back(
          grown_past(maze, sample_set().record_sizes[static_cast<std::size_t>(maze - 1)] + 20));
      others.push_back({maze + 2, level::Level{}});
    }
  }
  std::vector<double> times;
  std::size_t fit = 0;
  for (auto _ : state) {
    times.clear();
    fit = 0;
    for (std::size_t i = 0; i < mazes.size(); ++i) {
      auto start = std::chrono::steady_clock::now();
      auto budget = planner.budget(mazes[i], levels[i], std::span(&others[i], 1));
      auto end = std::chrono::steady_clock::now();
      fit += budget.value().fits_bank() ? 1 : 0;
      times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
  }
  std::sort(times.begin(), times.end());
  state.counters["median_ms"] = times[times.size() / 2];
  state.counters["worst_ms"] = times.back();
  state.counters["mazes"] = static_cast<double>(mazes.size());
  state.counters["fit"] = static_cast<double>(fit);
}
BENCHMARK(BM_BudgetWithMoving)->Unit(benchmark::kMillisecond);

void BM_PackThatMovesRecords(benchmark::State& state) {
  const rom::RomSet set(sample_set().program);
  const std::size_t r50 = sample_set().record_sizes[49], r52 = sample_set().record_sizes[51];
  const std::vector<packer::Replacement> replacements{{50, grown_past(50, std::max(r50, r52))},
                                                      {52, level::Level{}}};
  std::size_t moved = 0, moved_bytes = 0;
  for (auto _ : state) {
    auto result = packer::pack(set, replacements, packer::SlotUse::kNever);
    if (!result) {
      state.SkipWithError(result.error().message.c_str());
      return;
    }
    moved = moved_bytes = 0;
    for (const packer::BankSpace& bank : result.value().packed.banks) {
      for (const auto& maze : bank.moved) {
        ++moved;
        moved_bytes += maze.bytes;
      }
    }
    benchmark::DoNotOptimize(result.value().a10.data());
  }
  state.counters["moved"] = static_cast<double>(moved);
  state.counters["moved_bytes"] = static_cast<double>(moved_bytes);
}
BENCHMARK(BM_PackThatMovesRecords)->Unit(benchmark::kMillisecond);

void BM_PlannerForASet(benchmark::State& state) {
  const rom::RomSet set(sample_set().program);
  for (auto _ : state) {
    packer::BudgetPlanner planner(set);
    benchmark::DoNotOptimize(planner);
  }
}
BENCHMARK(BM_PlannerForASet)->Unit(benchmark::kMillisecond);

void BM_PackAllWithReencoding(benchmark::State& state) {
  const PlainSet plain = plain_set(sample_set().levels);
  const rom::RomSet set(plain.program);
  std::vector<packer::Replacement> all;
  for (const rom::SetMaze& maze : set.all_mazes())
    all.push_back({maze.number, maze.decoded.level});
  // One maze of each bank made larger than its record: a spot of tile 20 to 26 every third cell.
  for (const rom::Bank& bank : rom::kBankTable) {
    level::Level& level = all[static_cast<std::size_t>(bank.first_maze)].level;
    for (std::size_t k = 33; k < 992; k += 3)
      level.cells[k] = static_cast<level::TileCode>(20 + k % 7);
  }
  std::size_t reencoded = 0, freed = 0;
  for (auto _ : state) {
    auto result = packer::pack_chips(set, all);
    if (!result) {
      state.SkipWithError(result.error().message.c_str());
      return;
    }
    reencoded = freed = 0;
    for (const packer::BankSpace& bank : result.value().packed.banks) {
      reencoded += bank.reencoded.size();
      for (const packer::ReencodedMaze& maze : bank.reencoded)
        freed += maze.gain();
    }
    benchmark::DoNotOptimize(result.value().a10.data());
  }
  state.counters["mazes_given"] = static_cast<double>(all.size());
  state.counters["reencoded"] = static_cast<double>(reencoded);
  state.counters["bytes_freed"] = static_cast<double>(freed);
}
BENCHMARK(BM_PackAllWithReencoding)->Unit(benchmark::kMillisecond);

void BM_EncoderTotals(benchmark::State& state) {
  std::vector<level::Level> sample(sample_set().levels.begin(), sample_set().levels.end() - 1);
  const std::vector<level::Level> unlike = unlike_levels();
  std::size_t sample_total = 0, unlike_total = 0;
  for (auto _ : state) {
    sample_total = encoded_total(sample);
    unlike_total = encoded_total(unlike);
  }
  std::size_t sample_plain = 0, unlike_plain = 0;
  for (const level::Level& level : sample)
    sample_plain += plain_stream(level.cells).size();
  for (const level::Level& level : unlike)
    unlike_plain += plain_stream(level.cells).size();
  state.counters["sample_116"] = static_cast<double>(sample_total);
  state.counters["unlike_120"] = static_cast<double>(unlike_total);
  state.counters["sample_plain"] = static_cast<double>(sample_plain);
  state.counters["unlike_plain"] = static_cast<double>(unlike_plain);
  state.counters["frees_sample_set"] = static_cast<double>(reencoding_frees(sample_set().program));
  state.counters["frees_sample_plain"] =
      static_cast<double>(reencoding_frees(plain_set(sample).program));
  state.counters["frees_unlike_plain"] =
      static_cast<double>(reencoding_frees(plain_set(unlike).program));
}
BENCHMARK(BM_EncoderTotals)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
