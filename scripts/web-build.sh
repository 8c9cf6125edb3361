#!/usr/bin/env bash
# web-build.sh BUILD [CMAKE_FLAGS...]: the emscripten build of the pure libraries, their tests
# and the browser page, configured once in BUILD (build-web) and built there.
set -euo pipefail
build=${1:-build-web}
shift || true
# em++ links at -O2 only with Debian's node modules (acorn) on the path.
export NODE_PATH=/usr/share/nodejs
if [ ! -f "$build/CMakeCache.txt" ]; then
  # Node 18 and later define fetch, which emscripten 3.1.6's loader would use for the .wasm.
  emcmake cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    "-DCMAKE_CROSSCOMPILING_EMULATOR=$(command -v node);--no-experimental-fetch" "$@" >/dev/null
elif [ $# -gt 0 ]; then
  cmake "$build" "$@" >/dev/null
fi
cmake --build "$build" -j "${JOBS:-$(nproc)}"
ls "$build"/dunmarrow-*.html
