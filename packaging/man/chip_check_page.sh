#!/usr/bin/env bash
# chip_check_page.sh PROGRAM HELP2MAN PAGE.h2m OUTPUT: CHIP_CHECK's manual page, made by help2man
# from what the program itself prints, so that the page and --help cannot drift apart.
# help2man takes the synopsis, the list of commands and the exit statuses from
# `CHIP_CHECK --help`; the COMMANDS section is each command's own `CHIP_CHECK COMMAND --help`,
# in the order --help lists them; the prose the program does not print comes from PAGE.h2m.
set -euo pipefail
program=$1 help2man=$2 page=$3 output=$4

commands=$("$program" --help | sed -n '/^Commands:$/,/^$/s/^  \([a-z][a-z]*\) .*/\1/p' | uniq)
[ -n "$commands" ] || { echo "chip_check_page.sh: $program --help lists no commands" >&2; exit 1; }

# A command's usage lines are the tags of its entry (a line that goes on with spaces joins the
# one before), the rest its text; a backslash or a dash prints as itself, and a line that
# begins with a dot or a quote stays text.
entry='
  function roff(s) { gsub(/\\/, "\\e", s); gsub(/-/, "\\-", s); if (s ~ /^[.'\'']/) s = "\\&" s; return s }
  !body && sub(/^Usage: /, "") { tags[++n] = $0; next }
  !body && n && sub(/^       /, "") && /^CHIP_CHECK / { tags[++n] = $0; next }
  !body && n && sub(/^ +/, "") && /^\[/ { tags[n] = tags[n] " " $0; next }
  !body { for (i = 1; i <= n; ++i) print (i == 1 ? ".TP" : ".TQ") "\n.B " roff(tags[i]); body = 1 }
  $0 != "" { print roff($0) }'
{
  echo '[COMMANDS]'
  for command in $commands; do "$program" "$command" --help | awk "$entry"; done
} >"$output.commands.h2m"

"$help2man" --no-info --include="$output.commands.h2m" --include="$page" --output="$output.part" \
  "$program"
mv "$output.part" "$output"
