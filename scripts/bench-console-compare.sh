#!/usr/bin/env bash
# Compares whole runs of the console programs built two ways (before and after a change):
# bench/console_startup runs each program ROUNDS times over, alternating the two builds so
# that a busy moment of the machine falls on both, with outputs on disk and then in /dev/shm.
# Prints each program's median over the rounds (of the per-round medians) and after / before.
#
#   scripts/bench-console-compare.sh BEFORE_BUILD AFTER_BUILD [ROUNDS] [RUNS]
set -euo pipefail
before=$1
after=$2
rounds=${3:-5}
runs=${4:-200}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

compare() {
  local folder=$1 where=$2
  local out
  out=$(mktemp -d)
  for ((r = 0; r < rounds; r++)); do
    for side in before after; do
      local build=$before
      [ "$side" = after ] && build=$after
      "$build/bench/console_startup" "$build/bin" "$build/bench/bench_noop" "$runs" "$folder" |
        awk -v dir="$out" -v side="$side" 'NR > 1 {print $2 >> (dir "/" side "-" $1)}'
    done
  done
  echo "== $where: median of $rounds rounds of $runs runs each, microseconds"
  printf '%-10s %10s %10s %8s\n' program before after ratio
  for p in noop CHIP_DIG CHIP_MAKE CHIP_HERO; do
    [ -f "$out/before-$p" ] || continue
    local b a
    b=$(median <"$out/before-$p")
    a=$(median <"$out/after-$p")
    printf '%-10s %10s %10s %8s\n' "$p" "$b" "$a" "$(awk -v a="$a" -v b="$b" 'BEGIN {printf "%.3f", a / b}')"
  done
  rm -rf "$out"
}

compare "${TMPDIR:-/tmp}" "outputs on disk (${TMPDIR:-/tmp})"
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  compare /dev/shm "outputs in memory (/dev/shm)"
fi
