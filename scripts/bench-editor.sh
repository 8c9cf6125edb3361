#!/usr/bin/env bash
# The maze editor's figures: process start to the main window's first frame and peak memory,
# each against an empty Qt window of the same size, offscreen and under an Xvfb of its own; the
# cost of a Load's 992 new pictures, with and without the repaint that shows them; and of
# editing: one pointer move of a right-button stroke and the undo of a Load, each with its
# repaint; a stamp put down and its outline following the pointer; a change with the
# information window shown. (The edit history's memory, 10,000 single-cell steps, is edit_history_bench, which
# run-benchmarks.sh runs with the other benchmarks that need no window.)
set -euo pipefail
build=${1:-build-bench}
bench=$build/bench
benchmarks=(start load editing stamps browser)
[ -x "$bench/tilewright_start" ] || { echo "no maze editor benchmarks in $bench (built without windows?)"; exit 0; }

echo "targets: first frame within 1.3 x the empty window under X and 1.6 x offscreen;"
echo "         peak memory within the empty window's plus 8 MiB; Load's pictures with repaint under 5 ms;"
echo "         a stroke's pointer move under 2 ms and the undo of a Load under 5 ms, under X;"
echo "         the maze browser's 117 thumbnails shown under 100 ms once the images are read;"
echo "         a 32 x 31 stamp put down under 5 ms and its outline's pointer move under 2 ms, under X;"
echo "         the information window's update after a change (lint included) under 2 ms"
echo "-- offscreen"
for b in "${benchmarks[@]}"; do QT_QPA_PLATFORM=offscreen "$bench/tilewright_$b" 2>/dev/null; done
if command -v xvfb-run >/dev/null 2>&1; then
  echo "-- under Xvfb"
  for b in "${benchmarks[@]}"; do
    xvfb-run -a -s "-screen 0 1024x768x24" env -u QT_QPA_PLATFORM "$bench/tilewright_$b" 2>/dev/null
  done
else
  echo "-- Xvfb is not installed: no figures under X"
fi
