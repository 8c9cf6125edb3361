// How fast the maze stream is decoded and encoded, and how short the encoder's streams are.
// Targets: decoding one maze well under 10 us, encoding a typical maze well under 1 ms, and the
// sample mazes' streams at most a third of the 992-byte literal stream on average.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "maze_packer/maze_encoder.h"
#include "rom_common/maze_directory.h"
#include "rom_common/maze_stream.h"
#include "tools/sample_set.h"

namespace {

const tools::SampleSet& samples() {
  static const tools::SampleSet set = tools::build_sample_set().value();
  return set;
}

// Decodes sample maze n from the program pair, as the extractor does.
void BM_DecodeMaze(benchmark::State& state) {
  const int maze = static_cast<int>(state.range(0));
  const rom::RomPair& pair = samples().program;
  const std::size_t record = *rom::maze_record_offset(pair, maze);
  const level::LevelHeader header = rom::read_record_header(pair, record);
  std::size_t bytes = 0;
  for (auto _ : state) {
    rom::Grid grid = rom::initial_grid();
    rom::DecodeResult result =
        rom::decode_maze_stream(pair.bytes(), record + rom::kRecordStreamOffset, header, grid);
    benchmark::DoNotOptimize(grid.data());
    bytes = result.bytes_read;
  }
  state.counters["stream_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_DecodeMaze)->Arg(1)->Arg(25)->Arg(99);

// The 992-byte literal stream: the longest a stream of a clean maze can be.
void BM_DecodeLiteralStream(benchmark::State& state) {
  const level::Level& level = samples().levels[0];
  const std::vector<std::uint8_t> stream(level.cells.begin(), level.cells.end());
  for (auto _ : state) {
    rom::Grid grid = rom::initial_grid();
    benchmark::DoNotOptimize(rom::decode_maze_stream(stream, 0, level.header, grid));
    benchmark::DoNotOptimize(grid.data());
  }
}
BENCHMARK(BM_DecodeLiteralStream);

// Sample mazes 1 and 2 are drawn by hand; 10 to 21 are one of each of the twelve generated
// kinds (rubble, narrow labyrinth, rooms, pillars, labyrinth, serpentine, terraces, caves,
// vault, rings, hordes, diagonals).
void BM_EncodeMaze(benchmark::State& state) {
  const level::Cells& cells = samples().levels[static_cast<std::size_t>(state.range(0) - 1)].cells;
  std::size_t bytes = 0;
  for (auto _ : state) {
    packer::EncodeResult encoded = packer::encode_maze_stream(cells);
    bytes = encoded.value().stream.size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["stream_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeMaze)->Arg(1)->Arg(2)->DenseRange(10, 21)->Unit(benchmark::kMicrosecond);

// Noise: nothing to gain, the search still runs in full.
void BM_EncodeNoise(benchmark::State& state) {
  std::mt19937 rng(1);
  level::Cells cells;
  for (auto& cell : cells) {
    cell = static_cast<level::TileCode>(rng() % 64);
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(packer::encode_maze_stream(cells).value().stream.size());
  }
}
BENCHMARK(BM_EncodeNoise)->Unit(benchmark::kMicrosecond);

// All 117 sample mazes: the time per maze, and their stream lengths against the literal one:
// total_bytes of streams against literal_bytes (992 a maze, the cells as a level file holds
// them), whose ratio is mean_of_literal; it must not grow.
void BM_EncodeSampleMazes(benchmark::State& state) {
  const auto& levels = samples().levels;
  std::vector<std::size_t> lengths;
  for (auto _ : state) {
    lengths.clear();
    for (const level::Level& level : levels) {
      lengths.push_back(packer::encode_maze_stream(level.cells).value().stream.size());
    }
  }
  std::size_t total = 0;
  for (std::size_t length : lengths) {
    total += length;
  }
  const double mean = static_cast<double>(total) / static_cast<double>(lengths.size());
  state.counters["mazes"] = static_cast<double>(lengths.size());
  state.counters["mean_bytes"] = mean;
  state.counters["max_bytes"] =
      static_cast<double>(*std::max_element(lengths.begin(), lengths.end()));
  state.counters["mean_of_literal"] = mean / static_cast<double>(level::kCellCount);
  const double literal = static_cast<double>(lengths.size() * level::kCellCount);
  state.counters["total_bytes"] = static_cast<double>(total);
  state.counters["literal_bytes"] = literal;
  state.counters["per_maze"] = benchmark::Counter(
      static_cast<double>(levels.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EncodeSampleMazes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
