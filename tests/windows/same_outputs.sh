#!/usr/bin/env bash
# same_outputs.sh WINDOWS_BIN NATIVE_BIN SAMPLES WINE64: CHIP_CHECK's commands on the sample set,
# run by the Windows build under Wine and by the native build, each in a folder of its own with
# the same relative names; their exit codes, standard output and every file they write must be
# the same bytes.
set -euo pipefail
windows_bin=$1 native_bin=$2 samples=$3 wine64=$4
[ -x "$native_bin/CHIP_CHECK" ] || { echo "no native CHIP_CHECK in $native_bin: build it first" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

commands=(
  "extract 10A.bin 10B.bin mazes"
  "pack 10A.bin 10B.bin new10A.bin new10B.bin 1=maze002.lvl 2=maze001.lvl"
  "pack 10A.bin 10B.bin dry10A.bin dry10B.bin 1=maze002.lvl --dry-run"
  "render maze001.lvl maze001.png --scale 2"
  "render maze002.lvl -"
  "render 10A.bin 10B.bin pictures"
  "mazes 10A.bin 10B.bin"
  "info 10A.bin 6A.bin"
  "diff 10A.bin new10A.bin"
  "bps create 10A.bin new10A.bin maze.bps"
  "bps apply 10A.bin maze.bps applied10A.bin"
  "bps apply 10A.bin maze.bps -"
  "bps create 10B.bin new10B.bin -"
)

for side in native windows; do
  mkdir -p "$scratch/$side"
  cp "$samples"/* "$scratch/$side/"
done
failures=0
for i in "${!commands[@]}"; do
  read -r -a args <<<"${commands[$i]}"
  (cd "$scratch/native" && set +e; "$native_bin/CHIP_CHECK" "${args[@]}" >"../native.$i.out" 2>/dev/null
   echo $? >"../native.$i.code")
  (cd "$scratch/windows" && set +e; "$wine64" "$windows_bin/CHIP_CHECK.exe" "${args[@]}" \
     >"../windows.$i.out" 2>/dev/null; echo $? >"../windows.$i.code")
  for part in code out; do
    if ! cmp -s "$scratch/native.$i.$part" "$scratch/windows.$i.$part"; then
      echo "CHIP_CHECK ${commands[$i]}: the ${part/out/standard output} differs"
      [ "$part" = code ] && echo "  native $(cat "$scratch/native.$i.code"), Windows $(cat "$scratch/windows.$i.code")"
      failures=$((failures + 1))
    fi
  done
done
# Every file either side wrote, byte for byte.
if ! diff -r "$scratch/native" "$scratch/windows"; then
  failures=$((failures + 1))
fi
files=$(find "$scratch/native" -type f | wc -l)
echo "${#commands[@]} commands, $files files compared: $failures differences"
[ "$failures" -eq 0 ]
