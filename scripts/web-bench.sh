#!/usr/bin/env bash
# web-bench.sh WEB_BUILD BENCH_BUILD: the browser page's figures (tests/web/bench.js), from the
# shipped page and the benchmark's variant of it built beside it (WEB_BUILD/bench), with the
# native workload of BENCH_BUILD to compare the core's speed in Chromium with.
set -euo pipefail
web_build=${1:-build-web}
bench_build=${2:-build-bench}
here=tests/web
if [ ! -f "$here/node_modules/.package-lock.json" ] || [ "$here/package-lock.json" -nt "$here/node_modules/.package-lock.json" ]; then
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
fi
echo "== the browser page"
node "$here/bench.js" "$(ls "$web_build"/dunmarrow-*.html | head -1)" \
  "$(ls "$web_build"/bench/dunmarrow-bench-*.html | head -1)" "$bench_build/bench/web_workload"
