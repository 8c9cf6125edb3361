#!/usr/bin/env bash
# Checks the Debian package that scripts/build-package.sh built: its files, its desktop entries,
# AppStream data and manual pages as their own validators see them, and its programs, unpacked
# into a fresh folder root and each run from PATH against the sample ROM set: the package must
# hold working programs, not just files.
set -euo pipefail
build=${1:-build}
version=$(sed -n 's/^project(Dunmarrow VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../CMakeLists.txt")
deb=$(ls "$build"/package/dunmarrow-tools_"$version"_*.deb)
debug=$(ls "$build"/package/dunmarrow-tools-dbgsym_"$version"_*.deb)
echo "package: $deb"
dpkg-deb --info "$deb" | grep -E '^ (Package|Version|Section|Depends):'
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || { echo "the package is not version $version"; exit 1; }
# The declared dependencies must be satisfiable here, as on any Debian 12 machine.
apt-get install --simulate -qq "./$deb" >/dev/null

fail() { echo "package check: $*"; exit 1; }
root=$(mktemp -d)
debug_root=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$root" "$debug_root" "$work"' EXIT
dpkg-deb -x "$deb" "$root"
dpkg-deb -x "$debug" "$debug_root"

programs=(CHIP_DIG CHIP_MAKE CHIP_HERO CHIP_CHECK TILEWRIGHT HEROWRIGHT)
files=(usr/share/doc/dunmarrow-tools/copyright usr/share/doc/dunmarrow-tools/changelog.gz
       usr/share/mime/packages/dunmarrow-tools.xml)
for p in "${programs[@]}"; do files+=("usr/bin/$p" "usr/share/man/man1/$p.1.gz"); done
for editor in tilewright herowright; do
  files+=("usr/share/applications/$editor.desktop" "usr/share/metainfo/$editor.metainfo.xml")
  for size in 16 32 48 64 128 256; do
    icon="usr/share/icons/hicolor/${size}x$size/apps/$editor.png"
    files+=("$icon")
    if [ -e "$root/$icon" ] && ! file "$root/$icon" | grep -q "PNG image data, $size x $size,"; then
      fail "/$icon is not a $size x $size PNG"
    fi
  done
done
for f in "${files[@]}"; do
  [ -e "$root/$f" ] || fail "missing from the package: /$f"
done

# Stripped programs, their symbols in the debug package under their build ids.
for p in "${programs[@]}"; do
  file -L "$root/usr/bin/$p" | grep -q ', stripped' || fail "/usr/bin/$p is not stripped"
  id=$(readelf -n "$root/usr/bin/$p" | sed -n 's/^ *Build ID: *//p')
  [ -e "$debug_root/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug" ] ||
    fail "no debug symbols for /usr/bin/$p (build id $id)"
done
echo "programs stripped, their debug symbols in $(basename "$debug")"

desktop-file-validate "$root"/usr/share/applications/*.desktop
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml >"$work/appstream.out" ||
  { cat "$work/appstream.out"; fail "the AppStream data is not valid"; }
echo "desktop entries and AppStream data valid"
for p in "${programs[@]}"; do
  page="$root/usr/share/man/man1/$p.1.gz"
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
             "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $p warns: $warnings"
  LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "Dunmarrow tools $version" ||
    fail "the page of $p does not name version $version"
done
echo "every manual page renders without a warning and names version $version"

samples=$(cd "$build/samples" && pwd)
export PATH="$root/usr/bin:$PATH"
cd "$work"
expect() {  # expect CODE PROGRAM ANSWERS
  local code=0
  printf '%b' "$3" | "$2" >"$2.out" || code=$?
  if [ "$code" -ne "$1" ]; then
    echo "$2 from the package ended with $code, expected $1:"; cat "$2.out"; exit 1
  fi
  echo "$2 from PATH: exit $code"
}
expect 0 CHIP_DIG "$samples/10A.bin\n$samples/10B.bin\nmaze5.lvl\n5\n"
expect 0 CHIP_MAKE "1\n$samples/10A.bin\n$samples/10B.bin\nnew10A\nnew10B\nmaze5.lvl\n5A\n5B\n"
printf '\3\377\377\377\377\377\377\377\377\377\377\377\377\377\377\377\6\377\377\377\377\377\377\377' >heroes.atr
expect 0 CHIP_HERO "$samples/6A.bin\n$samples/6B.bin\nheroes.atr\nnew6A\nnew6B\n"
CHIP_CHECK mazes 5A 5B >/dev/null
CHIP_CHECK lint heroes.atr >/dev/null
echo "CHIP_CHECK from PATH: the new 5A/5B read back, the attribute file lints clean"
[ "$(stat -c %s maze5.lvl)" -eq 1003 ] && [ "$(stat -c %s 5A)" -eq 32768 ]
cmp -s new6A "$samples/6A.bin" && fail "CHIP_HERO changed nothing in 6A"

# The editors: without a display each says so in one line and ends with 1; offscreen each
# starts, with a file named, and is still running its window when stopped.
for editor in TILEWRIGHT HEROWRIGHT; do
  code=0
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$editor" >/dev/null 2>"$editor.err" || code=$?
  [ "$code" -eq 1 ] && grep -q 'no display' "$editor.err" ||
    fail "$editor without a display ended with $code: $(cat "$editor.err")"
  file=maze5.lvl
  [ "$editor" = HEROWRIGHT ] && file=heroes.atr
  code=0
  QT_QPA_PLATFORM=offscreen timeout 3 "$editor" "$file" >/dev/null 2>&1 || code=$?
  [ "$code" -eq 124 ] || fail "$editor offscreen ended with $code before it was stopped"
  echo "$editor from PATH: runs its window; without a display, exit 1"
done
echo "package check passed"
