#!/usr/bin/env bash
# Prints the suite's version: the one `project(Dunmarrow VERSION ...)` in CMakeLists.txt names.
set -euo pipefail
version=$(sed -n 's/^project(Dunmarrow VERSION \([0-9][0-9.]*\).*/\1/p' "$(dirname "$0")/../CMakeLists.txt")
[ -n "$version" ] || { echo "project-version: no project(Dunmarrow VERSION ...) in CMakeLists.txt" >&2; exit 1; }
echo "$version"
