// What the maze browser costs once the images of a ROM set are read: the 117 mazes decoded,
// drawn as thumbnails, put in the list, laid out and painted on the screen ("paints" counts the
// list's paint events a step, which must be at least one). Beside it the thumbnails' drawing
// alone. The sample ROM set made at build time is the set.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>
#include <QListWidget>
#include <QTest>
#include <variant>

#include "bench/level_editor/window_bench.h"
#include "level_editor/Grid.h"
#include "level_editor/MazeBrowser.h"
#include "ui_common/application.h"

namespace {

using window_bench::PaintCounter;

const QStringList& sample_names() {
  static const QStringList names{QString(DUNMARROW_SAMPLES) + "/10A.bin",
                                 QString(DUNMARROW_SAMPLES) + "/10B.bin"};
  return names;
}

void BM_BrowserShows117Mazes(benchmark::State& state) {
  auto read = tilewright::read_rom_set(sample_names());
  if (auto* problem = std::get_if<QString>(&read)) {
    state.SkipWithError(problem->toStdString().c_str());
    return;
  }
  const rom::RomSet& set = std::get<rom::RomSet>(read);
  tilewright::TForm1 form;
  form.show();
  tilewright::MazeBrowser& browser = form.maze_browser();
  browser.show_set(set, sample_names());
  browser.show();
  if (!QTest::qWaitForWindowExposed(&browser)) {
    state.SkipWithError("the browser was never shown");
    return;
  }
  QTest::qWait(100);
  PaintCounter counter;
  browser.thumbnails()->viewport()->installEventFilter(&counter);
  for (auto _ : state) {
    browser.show_set(set, sample_names());
    // The list lays its items out and paints them from posted events.
    QCoreApplication::processEvents();
  }
  state.counters["paints"] =
      benchmark::Counter(static_cast<double>(counter.paints), benchmark::Counter::kAvgIterations);
}

void BM_Thumbnails117(benchmark::State& state) {
  auto read = tilewright::read_rom_set(sample_names());
  if (auto* problem = std::get_if<QString>(&read)) {
    state.SkipWithError(problem->toStdString().c_str());
    return;
  }
  std::vector<rom::SetMaze> mazes = std::get<rom::RomSet>(read).all_mazes();
  for (auto _ : state) {
    for (const rom::SetMaze& maze : mazes) {
      QImage image =
          tilewright::maze_thumbnail(maze.decoded.level.cells, tilewright::kThumbnailCell);
      benchmark::DoNotOptimize(image.constBits());
    }
  }
}

BENCHMARK(BM_BrowserShows117Mazes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Thumbnails117)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return window_bench::run_benchmarks(argc, argv);
}
