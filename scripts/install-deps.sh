#!/usr/bin/env bash
# Installs the Debian packages one purpose needs, and only those that are missing, so a second
# run costs one dpkg query.
#   install-deps.sh run       build and run the editors (and the console programs)
#   install-deps.sh test      the above, and what the tests and benchmarks need
#   install-deps.sh fuzz      clang and its sanitizer runtime, for the fuzz targets
#   install-deps.sh package   the above but fuzz, and the Debian packaging and its checkers
#   install-deps.sh web       emscripten for the browser page, Chromium and npm for its tests
#   install-deps.sh windows   the mingw-w64 cross compilers, zlib for them, Wine and zip
# Several purposes may be given at once.
set -euo pipefail

# The build's own tools and the libraries every configuration finds.
base=(make cmake ninja-build zlib1g-dev)
# GoogleTest for the Windows tests is built from the sources in /usr/src/googletest.
windows=("${base[@]}" g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 zip googletest)
run=("${base[@]}" g++ qt6-base-dev libgl-dev fonts-dejavu-core)
test=("${run[@]}" unzip python3 libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool util-linux help2man
  "${windows[@]}")
fuzz=("${base[@]}" clang libclang-rt-14-dev)
# Node itself comes with emscripten when missing; npm only when no node on the path brings it.
web=("${base[@]}" emscripten chromium)
command -v npm >/dev/null || web+=(npm)
package=("${test[@]}" dpkg-dev debhelper lintian desktop-file-utils appstream man-db file binutils)

[ $# -gt 0 ] || set -- test
packages=()
for purpose in "$@"; do
  case $purpose in
    run) packages+=("${run[@]}") ;;
    test) packages+=("${test[@]}") ;;
    fuzz) packages+=("${fuzz[@]}") ;;
    package) packages+=("${package[@]}") ;;
    web) packages+=("${web[@]}") ;;
    windows) packages+=("${windows[@]}") ;;
    *) echo "install-deps.sh: no purpose '$purpose' (run, test, fuzz, package, web, windows)" >&2; exit 2 ;;
  esac
done

missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
  if ! dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
