#!/usr/bin/env bash
# windows-pure-check.sh PURE_BUILD: fails, naming them, when the pure libraries as mingw-w64
# built them call anything of Windows or of the C library beyond memory, strings, characters
# and the runtime's exception, thread-local and static-object support, or use the C++ library's files, streams on files,
# clocks, threads or environment. mingw's C library has open, read and stat, so a compile
# alone would not catch every such call.
set -euo pipefail
build=$1
nm=x86_64-w64-mingw32-nm
libraries=$(find "$build" -name 'lib*.a' | sort)
[ -n "$libraries" ] || { echo "windows-pure-check: no libraries in $build" >&2; exit 1; }
# shellcheck disable=SC2086
undefined=$("$nm" -u $libraries | awk 'NF == 2 {print $2}' | sort -u)
plain_allowed='^(mem(chr|cmp|cpy|move|set)|str(chr|cmp|cpy|error|len|ncmp|rchr|str)|__imp_(to(lower|upper)|is(alnum|alpha|digit|space|upper|lower|xdigit))|abort|malloc|calloc|realloc|free|__cxa_[a-z_0-9]+|_Unwind_[A-Za-z_]+|__gxx_personality_seh0|___chkstk_ms|__emutls_get_address|atexit)$'
bad_plain=$(grep -v '^_Z' <<<"$undefined" | grep -Ev "$plain_allowed" || true)
bad_cxx=$(grep '^_Z' <<<"$undefined" | c++filt |
  grep -E 'basic_filebuf|basic_[io]?fstream|filesystem|std::(cout|cerr|cin|clog)\b|chrono::(_V2::)?(system|steady|high_resolution)_clock|random_device|std::thread|getenv' || true)
if [ -n "$bad_plain$bad_cxx" ]; then
  echo "The pure libraries call the operating system or the C library's files:" >&2
  printf '%s\n' $bad_plain >&2
  [ -z "$bad_cxx" ] || printf '%s\n' "$bad_cxx" >&2
  exit 1
fi
echo "The pure libraries call nothing of the operating system ($(wc -l <<<"$undefined") symbols checked)"
