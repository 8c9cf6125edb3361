#!/usr/bin/env bash
# web-test.sh WEB_BUILD NATIVE_BUILD: the browser page's tests in headless Chromium, driven by
# the pinned playwright-core of tests/web (installed from its lock file when missing or stale),
# against the native programs of NATIVE_BUILD.
set -euo pipefail
web_build=${1:-build-web}
native_build=${2:-build}
here=tests/web
stamp=$here/node_modules/.package-lock.json
if [ ! -f "$stamp" ] || [ "$here/package-lock.json" -nt "$stamp" ]; then
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
fi
page=$(ls "$web_build"/dunmarrow-*.html | head -1)
export DUNMARROW_PAGE=$PWD/$page
export DUNMARROW_BIN=$PWD/$native_build/bin
export DUNMARROW_SAMPLES=$PWD/$native_build/samples
node --test "$here"/*.test.js
