// What the editor's window benchmarks share: a count of the paints a change causes, and a main
// that opens the application before the benchmarks run.
#pragma once

#include <benchmark/benchmark.h>

#include <QEvent>
#include <QObject>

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

inline int run_benchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  auto app = ui::open_application(argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace window_bench
