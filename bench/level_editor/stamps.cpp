// What stamps and the information window cost the window, each with the repaint that puts the
// change on the screen (the posted repaint is handled before the clock stops):
// - a right-click that puts down a stamp of 32 x 31 cells, every cell changing;
// - one pointer move over the grid with a stamp as the brush, its outline following;
// - a drop with the information window shown, lint of the level included, and the same drop
//   with the window hidden, for the difference.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTest>
#include <array>

#include "bench/level_editor/window_bench.h"
#include "level_editor/Grid.h"
#include "level_editor/LevelInfo.h"
#include "level_editor/core/level.h"
#include "level_editor/core/stamp.h"
#include "ui_common/image.h"

namespace {

using window_bench::centre;
using window_bench::PaintCounter;
using window_bench::show;

level::Level patterned(unsigned seed) {
  level::Level l;
  for (std::size_t k = 0; k < level::kCellCount; ++k)
    l.cells[k] = static_cast<level::TileCode>((k * 7 + seed * 29) % level::kTileCount);
  return l;
}

void BM_PlaceWholeGridStamp(benchmark::State& state) {
  tilewright::TForm1 form;
  if (!show(form)) {
    state.SkipWithError("the window was never shown");
    return;
  }
  // Two stamps of the whole grid that differ in every cell, put down in turn.
  const std::array<level::Stamp, 2> stamps = {level::whole_level_stamp(patterned(0)),
                                              level::whole_level_stamp(patterned(1))};
  QWindow* window = form.windowHandle();
  const QPoint at = centre(form, 16, 15);  // the anchor of 32 x 31: the whole grid covered
  QTest::mouseMove(window, at);
  PaintCounter counter;
  form.installEventFilter(&counter);
  long placed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    form.set_stamp(stamps[static_cast<std::size_t>(placed % 2)]);
    QCoreApplication::processEvents();
    counter.paints = 0;
    state.ResumeTiming();
    QTest::mouseClick(window, Qt::RightButton, {}, at);
    QCoreApplication::processEvents();
    ++placed;
  }
  if (form.MazeCells != patterned(static_cast<unsigned>((placed - 1) % 2)).cells)
    state.SkipWithError("the stamp was not put down");
  state.counters["paints"] = static_cast<double>(counter.paints);
}

void BM_StampHoverMove(benchmark::State& state) {
  tilewright::TForm1 form;
  if (!show(form)) {
    state.SkipWithError("the window was never shown");
    return;
  }
  form.set_stamp(level::capture_stamp(patterned(0), {0, 0}, {7, 7}));
  QWindow* window = form.windowHandle();
  int step = 0;
  for (auto _ : state) {
    ++step;
    QTest::mouseMove(window, centre(form, 4 + step % 24, 4 + (step / 24) % 23));
    QCoreApplication::processEvents();
  }
  auto* preview = form.findChild<QWidget*>("StampPreview");
  if (!preview || !preview->isVisible())
    state.SkipWithError("no outline followed the pointer");
}

// A drop of a palette tile on a cell, alternating two tiles, with the information window shown
// (state.range(0) == 1) or hidden.
void BM_DropWithInformation(benchmark::State& state) {
  tilewright::TForm1 form;
  if (!show(form)) {
    state.SkipWithError("the window was never shown");
    return;
  }
  form.show_level(patterned(0));
  bool shown = state.range(0) == 1;
  form.toggle_level_info();
  if (!shown)
    form.toggle_level_info();
  QCoreApplication::processEvents();
  long drops = 0;
  for (auto _ : state) {
    int code = drops++ % 2 ? 15 : 61;
    form.Image1DragDrop(form.image(300), form.image(tilewright::kFirstPaletteImage + code));
    QCoreApplication::processEvents();
  }
  if (shown && form.level_info()->problems_text().isEmpty())
    state.SkipWithError("the information window shows nothing");
}

BENCHMARK(BM_PlaceWholeGridStamp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StampHoverMove)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DropWithInformation)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return window_bench::run_benchmarks(argc, argv);
}
