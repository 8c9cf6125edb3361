#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz (JOBS jobs at once, every processor unless
# set), makes their seed corpora and runs each target for FUZZ_SECONDS seconds (60 unless set),
# one after the other. Prints the executions of each target and how many a second; exits
# non-zero when any target found a fault, whose input it keeps as
# build-fuzz/fuzz/<target>-crash-* (run the target on that file to see it again).
#
# Corpora grow in build-fuzz/fuzz/corpus/<target> from run to run. Seeds come from the
# generator in fuzz/, and from the sample ROM set in build/samples when it is there.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${FUZZ_BUILD:-build-fuzz}
seconds=${FUZZ_SECONDS:-60}
samples=${FUZZ_SAMPLES:-build/samples}
targets=(decoder level_file attribute_file bps ips zip chip_dig chip_make chip_hero)

CC=${FUZZ_CC:-clang-14} CXX=${FUZZ_CXX:-clang++-14} \
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDUNMARROW_FUZZ=ON \
  -DDUNMARROW_WINDOWS=OFF -DDUNMARROW_TESTS=OFF -DDUNMARROW_BENCHMARKS=OFF \
  -DDUNMARROW_WERROR=ON >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" >/dev/null

dir=$(cd "$build/fuzz" && pwd)
rm -rf "$dir/seeds"
"$dir/fuzz_make_seeds" "$dir/seeds" "$samples"

# The dialogue targets write files through the safe writer, which syncs each one; on tmpfs
# that costs nothing. They move into a scratch folder, so every path given here is absolute.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi

failed=()
printf '%-16s %12s %10s  %s\n' target executions 'per second' result
for t in "${targets[@]}"; do
  mkdir -p "$dir/corpus/$t"
  log="$dir/$t.log"
  result=ok
  dict=()
  case $t in chip_*) dict=(-dict="$PWD/fuzz/dialogue.dict") ;; esac
  if ! "$dir/fuzz_$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
      -print_final_stats=1 -artifact_prefix="$dir/$t-" "${dict[@]}" \
      "$dir/corpus/$t" "$dir/seeds/$t" >"$log" 2>&1; then
    result="FAILED (see $log)"
    failed+=("$t")
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  printf '%-16s %12s %10s  %s\n' "$t" "${runs:-?}" "${rate:-?}" "$result"
done

if [ ${#failed[@]} -gt 0 ]; then
  for t in "${failed[@]}"; do
    echo "--- $t"
    grep -E 'property broken|ERROR|SUMMARY|Test unit written' "$dir/$t.log" | head -20
  done
  exit 1
fi
