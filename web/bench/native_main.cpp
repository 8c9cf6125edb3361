// web_workload [RUNS]: the browser page's workload in the native build, for the benchmark script
// to set against the same workload in Chromium. Prints "decode_all_ms pack_one_ms".
#include <cstdio>
#include <cstdlib>

#include "web/bench/workload.h"

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 200;
  if (runs < 1) {
    std::fprintf(stderr, "usage: web_workload [RUNS]\n");
    return 2;
  }
  const web::WorkloadFigures figures = web::measure_workload(runs);
  std::printf("%.4f %.4f\n", figures.decode_all_ms, figures.pack_one_ms);
  return 0;
}
