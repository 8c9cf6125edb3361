#!/usr/bin/env bash
# windows-bench.sh NATIVE_BUILD WINDOWS_BUILD: CHIP_MAKE and CHIP_CHECK pack on the sample set,
# the Windows programs under Wine against the native ones (the mean of RUNS runs each, the
# Wine figures including Wine's own start), and the size of each .exe as it goes into the zip.
# Figures for the record: Wine is not Windows.
set -euo pipefail
native=$(realpath "$1")/bin windows=$(realpath "$2")
runs=${RUNS:-10}
samples=$windows/samples
wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)
export WINEPREFIX=$windows/wine WINEDEBUG=-all
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$samples"/* "$scratch/"
cd "$scratch"
# Sixteen levels: the three samples in turn.
answers=$(printf '16\n10A.bin\n10B.bin\nm10A.bin\nm10B.bin\n'
          for i in $(seq 16); do echo "maze00$(( (i - 1) % 3 + 1 )).lvl"; done
          printf '5A.bin\n5B.bin\n')
pack=(pack 10A.bin 10B.bin p10A.bin p10B.bin 1=maze002.lvl 2=maze001.lvl 30=maze003.lvl)

# mean_ms COMMAND...: the mean wall time of one run, in milliseconds.
mean_ms() {
  local start end
  start=$(date +%s%N)
  for _ in $(seq "$runs"); do "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }; done
  end=$(date +%s%N)
  echo $(( (end - start) / runs / 1000000 ))
}
chip_make() { "$@" <<<"$answers"; }

"$wine64" cmd /c exit >/dev/null 2>&1  # the server and prefix up before anything is timed
printf '%-28s %10s %10s\n' "" "native ms" "Wine ms"
printf '%-28s %10s %10s\n' "CHIP_MAKE, 16 levels" \
  "$(mean_ms chip_make "$native/CHIP_MAKE")" "$(mean_ms chip_make "$wine64" "$windows/bin/CHIP_MAKE.exe")"
printf '%-28s %10s %10s\n' "CHIP_CHECK pack, 3 mazes" \
  "$(mean_ms "$native/CHIP_CHECK" "${pack[@]}")" "$(mean_ms "$wine64" "$windows/bin/CHIP_CHECK.exe" "${pack[@]}")"
printf '%-28s %10s %10s\n' "Wine starting a program" "" "$(mean_ms "$wine64" cmd /c exit)"
echo
echo "Sizes of the .exe files in the zip (stripped), and as linked:"
zip=$(ls "$windows"/dunmarrow-*-windows-x64.zip)
unzip -l "$zip" '*.exe' | awk '$4 ~ /\.exe$/ {printf "  %-16s %9d bytes\n", substr($4, index($4, "/") + 1), $1}'
for exe in "$windows"/bin/*.exe; do printf '  %-16s %9d bytes as linked\n' "$(basename "$exe")" "$(stat -c %s "$exe")"; done
