// The work the browser page's benchmark compares between WebAssembly in Chromium and the native
// build: the same code, timed the same way on both sides.
#pragma once

namespace web {

struct WorkloadFigures {
  double decode_all_ms = 0;  // decoding all 117 mazes of the sample set
  double pack_one_ms = 0;    // packing maze 42, one cell changed, into the sample set
};

// Builds the sample set, then times each step `runs` times and gives the mean of one run.
WorkloadFigures measure_workload(int runs);

}  // namespace web
