// The edit history on its own: what a single-cell step costs in time, and what 10,000 of them
// hold in memory (the history's own count of its bytes, and the heap's growth while they were
// made), against the 16 MiB they may take.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include "level_editor/core/edit_history.h"

namespace {

constexpr std::size_t kSteps = 10000;

void BM_SingleCellSteps(benchmark::State& state) {
  double history_mib = 0;
  double heap_mib = 0;
  for (auto _ : state) {
    std::size_t heap_before = mallinfo2().uordblks;
    level::EditHistory history;
    for (std::size_t i = 0; i < kSteps; ++i) {
      // Always a change: the cell's code alternates between wall and key.
      history.set_cell(i * 37 % level::kCellCount, i / level::kCellCount % 2 ? level::kWall : 53);
    }
    benchmark::DoNotOptimize(history.undo_count());
    history_mib = static_cast<double>(history.memory_bytes()) / (1024.0 * 1024.0);
    heap_mib = static_cast<double>(mallinfo2().uordblks - heap_before) / (1024.0 * 1024.0);
    if (history.undo_count() != kSteps)
      state.SkipWithError("a step was not made");
  }
  state.counters["history_MiB"] = history_mib;
  state.counters["heap_MiB"] = heap_mib;
  state.counters["steps"] = static_cast<double>(kSteps);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSteps));
}

BENCHMARK(BM_SingleCellSteps)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
