// What the editor's window benchmarks share: a count of the paints a change causes, showing the
// window and finding a cell, and a main that opens the application before the benchmarks run.
#pragma once

#include <benchmark/benchmark.h>

#include <QEvent>
#include <QObject>
#include <QTest>

#include "level_editor/Grid.h"
#include "ui_common/image.h"
#include "level_editor/core/level.h"

#include "ui_common/application.h"

namespace window_bench {

// Installed as an event filter, counts the paint events the watched widgets receive.
class PaintCounter : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint)
      ++paints;
    return QObject::eventFilter(watched, event);
  }
  long paints = 0;
};

// Shows the window and waits for it to be on the screen; false when it never is.
inline bool show(tilewright::TForm1& form) {
  form.show();
  form.activateWindow();
  if (!QTest::qWaitForWindowExposed(&form))
    return false;
  QTest::qWait(100);
  return true;
}

// The centre of a grid cell in the window's coordinates.
inline QPoint centre(tilewright::TForm1& form, int column, int row) {
  QWidget* cell = form.image(row * level::kColumns + column);
  return form.mapFromGlobal(cell->mapToGlobal(cell->rect().center()));
}

inline int run_benchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  auto app = ui::open_application(argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace window_bench
