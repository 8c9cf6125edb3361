// The workload as the benchmark's variant of the page calls it: workloadFigures(runs) gives
// {decodeAllMs, packOneMs}, as web_workload prints them natively.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include "web/bench/workload.h"

namespace web {

namespace {

emscripten::val workload_figures(int runs) {
  const WorkloadFigures figures = measure_workload(runs);
  emscripten::val out = emscripten::val::object();
  out.set("decodeAllMs", figures.decode_all_ms);
  out.set("packOneMs", figures.pack_one_ms);
  return out;
}

}  // namespace

}  // namespace web

EMSCRIPTEN_BINDINGS(dunmarrow_bench) {
  emscripten::function("workloadFigures", &web::workload_figures);
}
