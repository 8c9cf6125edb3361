/*
 * Times two steps on one generated sample set, going through its decoded mazes and packing one
 * altered maze into it. The set and the altered level are made once, before either clock starts,
 * and both steps add to one counter that is checked at the end.
 */
#include "web/bench/workload.h"

#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <vector>

#include "maze_packer/rom_set_pack.h"
#include "rom_common/rom_set.h"
#include "tools/sample_set.h"

namespace web {

namespace {

template <class F>
double mean_ms(int runs, F&& step) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i)
    step();
  const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / runs;
}

}  // namespace

WorkloadFigures measure_workload(int runs) {
  auto built = tools::build_sample_set();
  if (!built)
    throw std::runtime_error(built.error().message);
  const rom::RomSet set(built.value().program);
  packer::Replacement replacement{42, set.maze(42).decoded.level};
  // The cell always changes: 0 becomes 2 and anything else becomes 0.
  replacement.level.cells[40] = replacement.level.cells[40] == 0 ? 2 : 0;

  // What each run gives is kept, so no step can be left out as unused.
  std::size_t kept = 0;
  WorkloadFigures figures;
  figures.decode_all_ms = mean_ms(runs, [&] {
    for (const rom::SetMaze& maze : set.all_mazes())
      kept += maze.decoded.result.bytes_read;
  });
  figures.pack_one_ms = mean_ms(runs, [&] {
    auto packed = packer::pack_set(set, std::span(&replacement, 1));
    kept += packed ? packed.value().mazes.size() : 0;
  });
  // A count of zero also results when `runs` is below 1, since neither loop then executes.
  if (kept == 0)
    throw std::runtime_error("the workload did nothing");
  return figures;
}

}  // namespace web
