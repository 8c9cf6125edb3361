// What the shared locks of a run's inputs cost, against what the run does with those inputs
// anyway: CHIP_MAKE's three inputs (a pair and a level file in one folder) located and read,
// with and without their folder's shared lock. A whole console run takes some milliseconds
// (console_startup prints it); the lock's share of it is the difference of the two here.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rom_files/file_io.h"

namespace {

namespace fs = std::filesystem;

struct Inputs {
  fs::path dir;
  std::vector<std::string> names;
  std::vector<std::size_t> sizes;
  explicit Inputs(const char* where) {
    const char* root = std::getenv(where);
    dir = fs::path(root ? root : "/tmp") / ("dunmarrow-locks-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (auto [name, size] : {std::pair{"10A", 16384}, {"10B", 16384}, {"a.lvl", 1003}}) {
      names.push_back((dir / name).string());
      sizes.push_back(static_cast<std::size_t>(size));
      std::ofstream(names.back(), std::ios::binary) << std::string(size, '\x5A');
    }
  }
  ~Inputs() { fs::remove_all(dir); }
};

void read_inputs(const Inputs& inputs, bool locked, benchmark::State& state) {
  for (auto _ : state) {
    files::InputLocks locks;
    for (std::size_t i = 0; i < inputs.names.size(); ++i) {
      if (locked)
        locks.add(inputs.names[i]);
      benchmark::DoNotOptimize(files::locate_file(inputs.names[i]));
    }
    for (std::size_t i = 0; i < inputs.names.size(); ++i)
      benchmark::DoNotOptimize(files::read_prefix(inputs.names[i], inputs.sizes[i]));
    locks.release();
  }
}

void BM_ReadInputs(benchmark::State& state) {
  Inputs inputs("TMPDIR");
  read_inputs(inputs, false, state);
}
void BM_ReadInputsUnderTheirLock(benchmark::State& state) {
  Inputs inputs("TMPDIR");
  read_inputs(inputs, true, state);
}
BENCHMARK(BM_ReadInputs);
BENCHMARK(BM_ReadInputsUnderTheirLock);

}  // namespace

BENCHMARK_MAIN();
