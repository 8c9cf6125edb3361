#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a fresh folder root, and runs each console program
# from PATH against the sample ROM set: the package must hold working programs, not just files.
set -euo pipefail
build=${1:-build}
deb=$(ls -t "$build"/dunmarrow-tools_*.deb | head -n 1)
echo "package: $deb"
dpkg-deb --info "$deb" | grep -E '^ (Package|Version|Depends):'
# The declared dependencies must be satisfiable here, as on any Debian 12 machine.
apt-get install --simulate -qq "./$deb" >/dev/null

root=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$root" "$work"' EXIT
dpkg-deb -x "$deb" "$root"
for f in usr/bin/CHIP_DIG usr/bin/CHIP_MAKE usr/bin/CHIP_HERO usr/bin/CHIP_CHECK \
         usr/share/man/man1/CHIP_DIG.1.gz usr/share/man/man1/CHIP_MAKE.1.gz \
         usr/share/man/man1/CHIP_HERO.1.gz; do
  [ -e "$root/$f" ] || { echo "missing from the package: /$f"; exit 1; }
done
if [ -e "$root/usr/bin/TILEWRIGHT" ]; then
  for f in usr/bin/HEROWRIGHT usr/share/applications/tilewright.desktop \
           usr/share/applications/herowright.desktop usr/share/mime/packages/dunmarrow-tools.xml \
           usr/share/icons/hicolor/48x48/apps/tilewright.xpm \
           usr/share/icons/hicolor/48x48/apps/herowright.xpm; do
    [ -e "$root/$f" ] || { echo "missing from the package: /$f"; exit 1; }
  done
fi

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
expect 0 CHIP_HERO "$samples/6A.bin\n$samples/6B.bin\n/dev/null\nnew6A\nnew6B\n"
CHIP_CHECK mazes 5A 5B >/dev/null
echo "CHIP_CHECK from PATH: the new 5A/5B read back"
[ "$(stat -c %s maze5.lvl)" -eq 1003 ] && [ "$(stat -c %s 5A)" -eq 32768 ]
echo "package check passed"
