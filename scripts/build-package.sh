#!/usr/bin/env bash
# Builds the Debian package from a copy of the source tree in BUILD/package (so nothing is
# written beside the repository), then checks it with lintian: an error or a warning fails.
# Leaves BUILD/package/dunmarrow-tools_<version>_<arch>.deb and its -dbgsym package.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
jobs=${JOBS:-$(nproc)}

# One version for the suite: the CMake project's. The changelog must have its entry.
version=$(sed -n 's/^project(Dunmarrow VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
logged=$(dpkg-parsechangelog -l debian/changelog -S Version)
if [ "$version" != "$logged" ]; then
  echo "build-package: CMakeLists.txt names version $version, debian/changelog $logged;" \
       "add a changelog entry for $version (dch -v $version)" >&2
  exit 1
fi

out=$(mkdir -p "$build" && cd "$build" && pwd)/package
source_dir="$out/dunmarrow-tools-$version"
rm -rf "$out"
mkdir -p "$source_dir"
# The files of the work tree as it stands, committed or not, but nothing git ignores.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
    xargs -0 cp --parents -t "$source_dir"
else
  tar --exclude='./build*' --exclude=./.git -cf - . | tar -xf - -C "$source_dir"
fi

(cd "$source_dir" &&
  DEB_BUILD_OPTIONS="parallel=$jobs nocheck" dpkg-buildpackage -b -us -uc >"$out/build.log" 2>&1) || {
  tail -n 40 "$out/build.log" >&2
  echo "build-package: dpkg-buildpackage failed; the whole log is $out/build.log" >&2
  exit 1
}
rm -rf "$source_dir"

changes=$(ls "$out"/dunmarrow-tools_"$version"_*.changes)
echo "lintian: $(basename "$changes")"
# Information tags are shown too; only errors and warnings fail the build.
lintian --display-info --fail-on error,warning "$changes"
ls "$out"/*.deb
