// What a Load costs the window once the file is read: 992 new cell pictures, 40 check boxes and
// four scroll bars, alone and with the repaint that puts them on the screen. Two levels that
// differ in every cell take turns, so every picture changes every time.
#include <benchmark/benchmark.h>

#include <QTest>
#include <array>

#include "bench/level_editor/window_bench.h"
#include "level_editor/Grid.h"
#include "level_editor/core/level.h"
#include "ui_common/application.h"

namespace {

std::array<level::Level, 2> two_levels() {
  std::array<level::Level, 2> levels{};
  for (std::size_t i = 0; i < levels.size(); ++i) {
    for (std::size_t b = 0; b < 7; ++b)
      levels[i].header.bytes[b] = static_cast<std::uint8_t>(i ? 0x5A : 0xA5);
    for (std::size_t k = 0; k < level::kCellCount; ++k) {
      levels[i].cells[k] = static_cast<level::TileCode>((k * 7 + i * 32) % level::kTileCount);
    }
  }
  return levels;
}

void run(benchmark::State& state, bool repaint) {
  tilewright::TForm1 form;
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) {
    state.SkipWithError("the window was never shown");
    return;
  }
  auto levels = two_levels();
  std::size_t turn = 0;
  for (auto _ : state) {
    form.show_level(levels[turn++ % levels.size()]);
    if (repaint)
      form.repaint();
  }
}

void BM_LoadPictures(benchmark::State& state) {
  run(state, false);
}
void BM_LoadPicturesAndRepaint(benchmark::State& state) {
  run(state, true);
}

BENCHMARK(BM_LoadPictures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPicturesAndRepaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return window_bench::run_benchmarks(argc, argv);
}
