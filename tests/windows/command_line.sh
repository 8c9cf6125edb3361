#!/usr/bin/env bash
# command_line.sh WINDOWS_BIN NATIVE_BIN SAMPLES WINE64: CHIP_CHECK.exe's command line as cmd
# hands it over, against the native program's under a shell. Wildcards and /? arrive unexpanded
# and are the program's to expand; names in any language arrive whole; standard error ends its
# lines with LF. Each case's exit code, standard output, standard error and files are compared
# byte for byte with the native run of the same command, the shell's expansion standing for
# the program's.
set -uo pipefail
windows_bin=$1 native_bin=$2 samples=$3 wine64=$4
scratch=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for side in native windows; do
  mkdir -p "$scratch/$side/日本" "$scratch/$side/é 😀" "$scratch/$side/sub"
  cp "$samples"/* "$scratch/$side/"
  cp "$samples/maze001.lvl" "$scratch/$side/日本/é.lvl"
  cp "$samples/maze002.lvl" "$scratch/$side/日本/😀 two.lvl"
  cp "$samples/maze003.lvl" "$scratch/$side/sub/m.lvl"
done

# Each case: the words Windows gets | the same for the native program, in bash's syntax.
cases=(
  'lint maze00?.lvl|lint maze00?.lvl'
  'lint 日本/*.lvl sub/*.lvl|lint 日本/*.lvl sub/*.lvl'
  'lint */*.lvl|lint */*.lvl'
  'render 日本/é.lvl é 😀/pic 日本.png|render 日本/é.lvl "é 😀/pic 日本.png"'
  'extract 10A.bin 10B.bin 日本/out é|extract 10A.bin 10B.bin "日本/out é"'
  'mazes 10?.bin|mazes 10?.bin'
  '/?|--help'
  'lint /?|lint --help'
  'lint missing.lvl|lint missing.lvl'
  'render|render'
)
for i in "${!cases[@]}"; do
  windows_words=${cases[$i]%%|*} native_words=${cases[$i]#*|}
  (cd "$scratch/native" && eval "\"$native_bin/CHIP_CHECK\" $native_words" \
     >"../native.$i.out" 2>"../native.$i.err"; echo $? >"../native.$i.code")
  # Quoted as cmd would have them, one word with spaces in quotes, wildcards left alone.
  read -r -a words <<<"$windows_words"
  case $i in
    3) words=(render 日本/é.lvl "é 😀/pic 日本.png") ;;
    4) words=(extract 10A.bin 10B.bin "日本/out é") ;;
  esac
  (cd "$scratch/windows" && "$wine64" "$windows_bin/CHIP_CHECK.exe" "${words[@]}" \
     >"../windows.$i.out" 2>"../windows.$i.err"; echo $? >"../windows.$i.code")
  for part in code out err; do
    cmp -s "$scratch/native.$i.$part" "$scratch/windows.$i.$part" ||
      fail "CHIP_CHECK $windows_words: the $part differs: $(head -c 300 "$scratch/windows.$i.$part")"
  done
done
diff -r "$scratch/native" "$scratch/windows" || fail "the files written differ"

# A pattern that matches nothing is an input that is not there, named as typed.
(cd "$scratch/windows" && "$wine64" "$windows_bin/CHIP_CHECK.exe" lint 'nothing*.lvl' \
   >/dev/null 2>"../nomatch.err"; echo $? >"../nomatch.code")
[ "$(cat "$scratch/nomatch.code")" = 3 ] || fail "no match: exit $(cat "$scratch/nomatch.code")"
printf 'CHIP_CHECK: nothing*.lvl: no file matches this name\n' | cmp -s - "$scratch/nomatch.err" ||
  fail "no match: $(cat "$scratch/nomatch.err")"
# Device names, refused as inputs and outputs before anything is opened (a port would block).
device_cases=(
  '3|CHIP_CHECK: aux.lvl: AUX is a device, not a file|lint aux.lvl'
  '3|CHIP_CHECK: 日本/com3.lvl: COM3 is a device, not a file|lint 日本/com3.lvl'
  '4|CHIP_CHECK: lpt1.png: cannot write: LPT1 is a device, not a file|render maze001.lvl lpt1.png'
)
for c in "${device_cases[@]}"; do
  IFS='|' read -r code message words <<<"$c"
  read -r -a words <<<"$words"
  (cd "$scratch/windows" && timeout 60 "$wine64" "$windows_bin/CHIP_CHECK.exe" "${words[@]}" \
     >/dev/null 2>"../device.err"; echo $? >"../device.code")
  [ "$(cat "$scratch/device.code")" = "$code" ] || fail "${words[*]}: exit $(cat "$scratch/device.code")"
  grep -qxF "$message" "$scratch/device.err" || fail "${words[*]}: $(cat "$scratch/device.err")"
done
echo "${#cases[@]} command lines compared: $failures differences"
[ "$failures" -eq 0 ]
