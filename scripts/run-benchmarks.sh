#!/usr/bin/env bash
# Runs every benchmark of an optimised build and prints their figures.
set -euo pipefail
build=${1:-build-bench}

for b in "$build"/bench/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_counters_tabular=true
done

echo "== console programs: whole runs against a do-nothing program (outputs on disk, synced)"
"$build/bench/console_startup" "$build/bin" "$build/bench/bench_noop"
if [ -d /dev/shm ]; then
  echo "== the same with outputs in memory (/dev/shm), where a sync costs nothing"
  "$build/bench/console_startup" "$build/bin" "$build/bench/bench_noop" 200 /dev/shm
fi
echo "== shared libraries loaded (a plain C++ program loads the same set)"
plain=$(ldd "$build/bench/bench_noop" | awk '{print $1}' | sort | tr '\n' ' ')
echo "noop:      $plain"
for p in CHIP_DIG CHIP_MAKE CHIP_HERO; do
  [ -x "$build/bin/$p" ] || continue
  echo "$p: $(ldd "$build/bin/$p" | awk '{print $1}' | sort | tr '\n' ' ')"
done

if [ -x scripts/bench-editor.sh ]; then
  echo "== maze editor"
  bash scripts/bench-editor.sh "$build"
fi
