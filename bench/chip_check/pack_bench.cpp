// Figures for CHIP_CHECK pack (target: all 117 mazes in one run under 0.5 s as a whole command):
// the command with its 119 inputs and two outputs in a folder of the system's temporary
// directory (the writer syncs each output to disk), the same in /dev/shm, where a sync costs
// nothing, and the packing alone in memory.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "chip_check/chip_check.h"
#include "level_editor/core/level.h"
#include "level_editor/core/tiles.h"
#include "maze_packer/rom_set_pack.h"
#include "rom_common/rom_pair.h"
#include "rom_files/safe_writer.h"
#include "tools/sample_set.h"

namespace {

// The sample mazes, each in its own place, the last bank's with their monsters and goods taken
// out: the sample set's maze 117 is garbled and gives no space, so its bank needs the room.
std::vector<packer::Replacement> edited_mazes(const tools::SampleSet& set) {
  std::vector<packer::Replacement> mazes;
  for (int maze = 1; maze <= 117; ++maze) {
    level::Level level = set.levels[static_cast<std::size_t>(maze - 1)];
    if (maze >= 107) {
      for (level::TileCode& cell : level.cells) {
        if (cell != level::kWall && cell != level::kStartTile && cell != level::kExitTile)
          cell = level::kFloor;
      }
    }
    mazes.push_back({maze, level});
  }
  return mazes;
}

const tools::SampleSet& sample_set() {
  static const tools::SampleSet set = tools::build_sample_set().value();
  return set;
}

void BM_PackInMemory(benchmark::State& state) {
  const auto mazes = edited_mazes(sample_set());
  std::size_t stream_bytes = 0;
  for (auto _ : state) {
    auto result = packer::pack_mazes(sample_set().program, mazes);
    if (!result) {
      state.SkipWithError(result.error().message.c_str());
      return;
    }
    const packer::PackedSet& packed = result.value();
    stream_bytes = 0;
    for (const packer::PackedMaze& maze : packed.mazes)
      stream_bytes += maze.stream_bytes;
    benchmark::DoNotOptimize(packed.program.bytes().data());
  }
  state.counters["mazes"] = static_cast<double>(mazes.size());
  state.counters["stream_bytes"] = static_cast<double>(stream_bytes);
}
BENCHMARK(BM_PackInMemory)->Unit(benchmark::kMillisecond);

// The whole command: reading the pair and 117 level files, packing, writing NEW10A and NEW10B.
void BM_PackCommand(benchmark::State& state) {
  const bool in_memory = state.range(0) == 1;
  std::filesystem::path base =
      in_memory ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
  state.SetLabel(in_memory ? "files in /dev/shm" : "files in " + base.string());
  std::string dir = (base / "chip-check-pack-XXXXXX").string();
  if (::mkdtemp(dir.data()) == nullptr) {
    state.SkipWithError("no folder for the files");
    return;
  }
  rom::Bytes a, b;
  rom::write_rom_pair(sample_set().program, a, b);
  std::vector<std::string> args = {"pack", dir + "/10A.bin", dir + "/10B.bin", dir + "/new10A.bin",
                                   dir + "/new10B.bin"};
  (void)files::write_file(args[1], a);
  (void)files::write_file(args[2], b);
  for (const packer::Replacement& maze : edited_mazes(sample_set())) {
    std::string name = dir + "/" + std::to_string(maze.maze) + ".lvl";
    level::LevelFile file = level::serialize_level(maze.level);
    (void)files::write_file(name, file);
    args.push_back(std::to_string(maze.maze) + "=" + name);
  }
  for (auto _ : state) {
    std::ostringstream out, err;
    if (chip_check::chip_check(args, out, err) != 0) {
      state.SkipWithError(err.str().c_str());
      break;
    }
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PackCommand)->Arg(0)->Arg(1)->ArgName("shm")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
