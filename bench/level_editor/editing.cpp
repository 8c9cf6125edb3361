// What editing costs the window, each with the repaint that puts it on the screen (the posted
// repaint is handled before the clock stops; "paints" counts the window's paint events a step):
// - one pointer move of a right-button stroke, two cells diagonally, so that each move paints
//   the two cells it covers;
// - the undo of a Load, which gives back all 992 cells, the 40 check boxes and the scroll bars;
// - picking a brush, whose picture becomes the cursor over every cell.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <array>
#include <chrono>

#include "bench/level_editor/window_bench.h"
#include "level_editor/Grid.h"
#include "level_editor/core/level.h"
#include "ui_common/application.h"
#include "ui_common/image.h"

namespace {

using Clock = std::chrono::steady_clock;

using window_bench::centre;
using window_bench::PaintCounter;
using window_bench::show;

void BM_StrokePointerMove(benchmark::State& state) {
  tilewright::TForm1 form;
  if (!show(form)) {
    state.SkipWithError("the window was never shown");
    return;
  }
  QWindow* window = form.windowHandle();
  PaintCounter counter;
  form.installEventFilter(&counter);
  // Diagonal passes over the grid, two cells a move; each pass a stroke with the other brush,
  // so every move paints.
  int brush = 0;
  int step = 0;
  constexpr int kMovesAPass = 14;
  long moves = 0;
  long paints = 0;  // during the timed moves only
  for (auto _ : state) {
    if (step == 0) {
      state.PauseTiming();
      paints += counter.paints;
      brush = brush == 53 ? 46 : 53;
      QWidget* tile = form.image(tilewright::kFirstPaletteImage + brush);
      QPoint at = form.mapFromGlobal(tile->mapToGlobal(tile->rect().center()));
      QTest::mouseClick(window, Qt::RightButton, {}, at);
      QTest::mousePress(window, Qt::RightButton, {}, centre(form, 0, 0));
      QCoreApplication::processEvents();
      counter.paints = 0;
      state.ResumeTiming();
    }
    ++step;
    QTest::mouseMove(window, centre(form, 2 * step, 2 * step));
    QCoreApplication::processEvents();
    ++moves;
    if (step == kMovesAPass) {
      state.PauseTiming();
      QTest::mouseRelease(window, Qt::RightButton, {}, centre(form, 2 * step, 2 * step));
      step = 0;
      state.ResumeTiming();
    }
  }
  paints += counter.paints;
  state.counters["paints"] = moves ? static_cast<double>(paints) / static_cast<double>(moves) : 0.0;
}

void BM_UndoLoad(benchmark::State& state) {
  tilewright::TForm1 form;
  if (!show(form)) {
    state.SkipWithError("the window was never shown");
    return;
  }
  std::array<level::Level, 2> levels{};
  for (std::size_t i = 0; i < levels.size(); ++i) {
    for (std::size_t b = 0; b < 7; ++b)
      levels[i].header.bytes[b] = static_cast<std::uint8_t>(i ? 0x5A : 0xA5);
    for (std::size_t k = 0; k < level::kCellCount; ++k)
      levels[i].cells[k] = static_cast<level::TileCode>((k * 7 + i * 32) % level::kTileCount);
  }
  form.show_level(levels[0]);
  form.show_level(levels[1]);  // the Load to undo: every cell and header byte differs
  QCoreApplication::processEvents();
  PaintCounter counter;
  form.installEventFilter(&counter);
  long undone = 0;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    form.undo();
    QCoreApplication::processEvents();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    ++undone;
    form.redo();
    QCoreApplication::processEvents();
  }
  if (form.level_on_screen().cells != levels[1].cells)
    state.SkipWithError("redo did not give the Load back");
  state.counters["paints"] = benchmark::Counter(
      undone ? static_cast<double>(counter.paints) / static_cast<double>(2 * undone) : 0.0);
}

// A right-click on a palette tile: the new brush becomes the cursor of all 992 cells, which
// the window also does once as it starts.
void BM_PickBrush(benchmark::State& state) {
  tilewright::TForm1 form;
  if (!show(form)) {
    state.SkipWithError("the window was never shown");
    return;
  }
  QWindow* window = form.windowHandle();
  int turn = 0;
  for (auto _ : state) {
    QWidget* tile = form.image(tilewright::kFirstPaletteImage + (turn++ % 2 ? 53 : 46));
    QPoint at = form.mapFromGlobal(tile->mapToGlobal(tile->rect().center()));
    QTest::mouseClick(window, Qt::RightButton, {}, at);
    QCoreApplication::processEvents();
  }
  if (form.brush() != 53 && form.brush() != 46)
    state.SkipWithError("no tile was picked");
}

BENCHMARK(BM_PickBrush)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StrokePointerMove)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UndoLoad)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return window_bench::run_benchmarks(argc, argv);
}
