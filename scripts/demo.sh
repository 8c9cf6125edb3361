#!/usr/bin/env bash
# `make demo`: takes two mazes out of the sample ROM set with CHIP_DIG, feeding it the answers
# a user would type, and prints each level file it writes as a map. Maze 117 of the sample set
# is garbled on purpose, to show that verdict too.
set -euo pipefail
build=${1:-build}

dig="$build/bin/CHIP_DIG"
printer="$build/tools/print_level"
samples="$build/samples"
for needed in "$dig" "$printer" "$samples/10A.bin" "$samples/10B.bin"; do
  if [ ! -e "$needed" ]; then
    echo "demo: $needed is missing; build first (make build)" >&2
    exit 1
  fi
done
dig=$(cd "$(dirname "$dig")" && pwd)/CHIP_DIG
samples=$(cd "$samples" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every prompt ends in a colon and two spaces; the answers come from a pipe and do not show,
# so they are put back after their prompts, as on a terminal.
with_answers() {
  local out=$1 shown="" answer
  shift
  for answer in "$@"; do
    [[ $out == *":  "* ]] || break
    shown+="${out%%:  *}:  $answer"$'\n'
    out=${out#*:  }
  done
  printf '%s%s\n' "$shown" "$out"
}

for maze in 1 117; do
  answers=("$samples/10A.bin" "$samples/10B.bin" "maze$maze.lvl" "$maze")
  echo "=== CHIP_DIG, maze $maze"
  status=0
  out=$(cd "$work" && printf '%s\n' "${answers[@]}" | "$dig") || status=$?
  with_answers "$out" "${answers[@]}"
  echo "=== exit code $status; maze$maze.lvl as a map:"
  "$printer" "$work/maze$maze.lvl"
  echo
done
