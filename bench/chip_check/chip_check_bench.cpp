// Figures for CHIP_CHECK's two speed targets: render of all 117 mazes of a pair with its
// contact sheet (target: under a second), bps create on 32 KiB images (under 100 ms) and on
// two unrelated 16 MiB files (under 2 s).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "chip_check/chip_check.h"
#include "level_editor/core/tile_pictures.h"
#include "maze_builder/chip_make.h"
#include "maze_builder/maze_rom_image.h"
#include "maze_packer/rom_set_pack.h"
#include "rom_common/bps.h"
#include "rom_common/maze_picture.h"
#include "rom_common/rom_pair.h"
#include "rom_common/rom_set.h"
#include "rom_files/safe_writer.h"
#include "rom_png/png.h"

#ifdef DUNMARROW_HAVE_SAMPLE_SET
#include "tools/sample_set.h"
#endif

namespace {

rom::Bytes noise(std::size_t size, unsigned seed) {
  std::mt19937 engine(seed);
  rom::Bytes bytes(size);
  for (auto& b : bytes)
    b = static_cast<std::uint8_t>(engine());
  return bytes;
}

// A 10A/10B pair of noise: every maze decodes to a busy picture of many tiles, which is
// harder to compress than a real maze.
rom::RomPair noisy_pair() {
  return rom::RomPair::from_chips(noise(rom::kProgramChipSize, 1), noise(rom::kProgramChipSize, 2));
}

// Pair 0 is noise, pair 1 the sample set's 117 mazes when it is built.
rom::RomPair bench_pair(std::int64_t which) {
#ifdef DUNMARROW_HAVE_SAMPLE_SET
  if (which == 1) {
    auto set = tools::build_sample_set();
    if (set)
      return set.value().program;
  }
#endif
  (void)which;
  return noisy_pair();
}

void BM_RenderPairInMemory(benchmark::State& state) {
  rom::RomPair pair = bench_pair(state.range(1));
  state.SetLabel(state.range(1) == 1 ? "sample mazes" : "noise");
  int scale = static_cast<int>(state.range(0));
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto mazes = rom::RomSet(pair).all_mazes();
    std::vector<level::Cells> cells;
    bytes = 0;
    for (const auto& maze : mazes) {
      const level::Cells& maze_cells = maze.decoded.level.cells;
      cells.push_back(maze_cells);
      bytes += png::encode_png(rom::draw_level(maze_cells, scale), level::tile_palette()).size();
    }
    bytes += png::encode_png(rom::draw_contact_sheet(cells, scale), level::tile_palette()).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RenderPairInMemory)
    ->ArgsProduct({{1, 2}, {0, 1}})
    ->ArgNames({"scale", "pair"})
    ->Unit(benchmark::kMillisecond);

// The whole command, files and all, into a folder of the system's temporary directory.
void BM_RenderCommand(benchmark::State& state) {
  std::string dir = (std::filesystem::temp_directory_path() / "chip-check-bench-XXXXXX").string();
  if (::mkdtemp(dir.data()) == nullptr) {
    state.SkipWithError("mkdtemp failed");
    return;
  }
  rom::Bytes a, b;
  rom::write_rom_pair(noisy_pair(), a, b);
  std::string name_a = dir + "/10A.bin";
  std::string name_b = dir + "/10B.bin";
  (void)files::write_file(name_a, a);
  (void)files::write_file(name_b, b);
  const std::vector<std::string> args = {"render", name_a, name_b, dir + "/out"};
  std::ostringstream out, err;
  for (auto _ : state) {
    if (chip_check::chip_check(args, out, err) != 0)
      state.SkipWithError("render failed");
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RenderCommand)->Unit(benchmark::kMillisecond);

struct Change {
  const char* name;
  rom::Bytes source;
  rom::Bytes target;
};

std::vector<Change> changes() {
  std::vector<Change> all;
  rom::Bytes image = noise(0x8000, 3);

  rom::RomPair program = rom::RomPair::from_chips(noise(0x4000, 4), noise(0x4000, 5));
  all.push_back({"10A/10B pair image, directory patch",
                 rom::Bytes(program.bytes().begin(), program.bytes().end()),
                 {}});
  auto patched = maze_builder::copy_with_directory_patch(program, 16);
  all.back().target.assign(patched.bytes().begin(), patched.bytes().end());

  rom::Bytes tweaked = image;
  for (std::size_t at = 50; at < tweaked.size(); at += 997)
    tweaked[at] ^= 0x5A;
  all.push_back({"scattered tweaks", image, tweaked});

  // CHIP_MAKE run again: twelve mazes, one of them edited, and four more.
  maze_builder::MazeRomImage before;
  maze_builder::MazeRomImage after;
  for (std::size_t slot = 0; slot < 16; ++slot) {
    rom::Bytes level = noise(1003, static_cast<unsigned>(10 + slot));
    for (std::size_t i = 11; i < level.size(); ++i)
      level[i] &= 0x3F;
    auto span = std::span<const std::uint8_t, 1003>(level.data(), 1003);
    if (slot < 12)
      maze_builder::place_level(before, slot, span);
    if (slot == 3)
      level[500] = 0;
    maze_builder::place_level(after, slot, span);
  }
  all.push_back({"5A chip, a maze edited and four added", maze_builder::maze_chip_files(before).a,
                 maze_builder::maze_chip_files(after).a});
  all.push_back({"unrelated images", image, noise(0x8000, 6)});
  return all;
}

#ifdef DUNMARROW_HAVE_SAMPLE_SET
// The same 5A chip as CHIP_MAKE writes it from sample levels `first` onwards.
rom::Bytes sample_maze_chip(const std::vector<level::Level>& levels, std::size_t first,
                            std::size_t count) {
  maze_builder::MazeRomImage image;
  for (std::size_t slot = 0; slot < count; ++slot) {
    level::LevelFile file = level::serialize_level(levels[first + slot]);
    maze_builder::place_level(image, slot, file);
  }
  return maze_builder::maze_chip_files(image).a;
}

// Changes a designer makes to the sample set: mazes edited, replaced and added in 5A, the
// program pair's directory patched, and records of the program pair moved along.
void add_sample_changes(std::vector<Change>& all) {
  auto set = tools::build_sample_set();
  if (!set)
    return;
  const tools::SampleSet& sample = set.value();
  const std::vector<level::Level> levels = tools::sample_levels();

  rom::Bytes before = sample_maze_chip(levels, 0, 16);
  std::vector<level::Level> edited(levels.begin(), levels.begin() + 16);
  for (std::size_t maze : {2, 7, 11}) {
    for (std::size_t cell = 40; cell < 60; ++cell)
      edited[maze].cells[cell] = edited[maze].cells[cell + 100];
  }
  all.push_back({"sample 5A, three mazes edited", before, sample_maze_chip(edited, 0, 16)});
  edited = std::vector<level::Level>(levels.begin(), levels.begin() + 16);
  for (std::size_t maze : {3, 9, 14})
    edited[maze] = levels[40 + maze];
  all.push_back({"sample 5A, three mazes replaced", before, sample_maze_chip(edited, 0, 16)});
  all.push_back({"sample 5A, four mazes added", sample_maze_chip(levels, 0, 12), before});

  const rom::RomPair& program = sample.program;
  rom::Bytes image(program.bytes().begin(), program.bytes().end());
  auto patched = maze_builder::copy_with_directory_patch(program, 16);
  all.push_back({"sample 10A/10B image, directory patch", image,
                 rom::Bytes(patched.bytes().begin(), patched.bytes().end())});
  // Three mazes of the set edited and packed back into their banks, as CHIP_CHECK's users
  // share them: the whole pair image, and 10A alone.
  std::vector<packer::Replacement> replacements;
  for (int maze : {5, 40, 70}) {
    level::Level level = levels[static_cast<std::size_t>(maze - 1)];
    // Row 10 walled off: a plain row, so the edited mazes still fit in their banks.
    std::fill_n(level.cells.begin() + 9 * level::kColumns, level::kColumns, level::kWall);
    replacements.push_back({maze, level});
  }
  auto packed = packer::pack_mazes(program, replacements);
  if (packed) {
    const rom::RomPair& after = packed.value().program;
    all.push_back({"sample 10A/10B image, three mazes edited and packed", image,
                   rom::Bytes(after.bytes().begin(), after.bytes().end())});
    rom::Bytes old_a, old_b, new_a, new_b;
    rom::write_rom_pair(program, old_a, old_b);
    rom::write_rom_pair(after, new_a, new_b);
    all.push_back({"sample 10A, three mazes edited and packed", old_a, new_a});
  }
  rom::Bytes moved = image;
  std::rotate(moved.begin() + 0x1200, moved.begin() + 0x1400, moved.begin() + 0x2000);
  all.push_back({"sample 10A/10B image, a bank's records moved", image, moved});
}
#endif

std::vector<Change> all_changes() {
  std::vector<Change> all = changes();
#ifdef DUNMARROW_HAVE_SAMPLE_SET
  add_sample_changes(all);
#endif
  return all;
}

void BM_BpsCreate(benchmark::State& state) {
  static const std::vector<Change> all = all_changes();
  if (static_cast<std::size_t>(state.range(0)) >= all.size()) {
    state.SkipWithError("no such change without the sample set");
    return;
  }
  const Change& change = all[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(change.name);
  std::size_t size = 0;
  for (auto _ : state) {
    rom::Bytes patch = rom::create_bps(change.source, change.target);
    size = patch.size();
    benchmark::DoNotOptimize(patch.data());
  }
  state.counters["patch_bytes"] = static_cast<double>(size);
  state.counters["target_bytes"] = static_cast<double>(change.target.size());
}
BENCHMARK(BM_BpsCreate)->DenseRange(0, 10)->Unit(benchmark::kMillisecond);

// Two unrelated files of 1, 4 and 16 MiB: nothing matches, so every position is searched and
// none is skipped by a copy. The time must grow with the size, not faster (target: 16 MiB
// in under 2 s).
void BM_BpsCreateUnrelated(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0)) << 20;
  const rom::Bytes source = noise(size, 21);
  const rom::Bytes target = noise(size, 22);
  rom::Bytes patch;
  for (auto _ : state) {
    patch = rom::create_bps(source, target);
    benchmark::DoNotOptimize(patch.data());
  }
  // A figure for a patch that does not give the target back would mean nothing.
  auto applied = rom::apply_bps(source, patch);
  if (!applied || applied.value() != target)
    state.SkipWithError("the patch does not turn the source into the target");
  state.counters["patch_bytes"] = static_cast<double>(patch.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_BpsCreateUnrelated)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->ArgName("MiB")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_BpsApply(benchmark::State& state) {
  static const std::vector<Change> all = all_changes();
  if (static_cast<std::size_t>(state.range(0)) >= all.size()) {
    state.SkipWithError("no such change without the sample set");
    return;
  }
  const Change& change = all[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(change.name);
  rom::Bytes patch = rom::create_bps(change.source, change.target);
  for (auto _ : state) {
    auto result = rom::apply_bps(change.source, patch);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_BpsApply)->DenseRange(0, 10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
