#!/usr/bin/env bash
# web-pure-check.sh NM LIBRARY...: fails, naming them, when the pure libraries (as em++ built
# them) call anything of the C library beyond memory, strings, characters and the runtime's
# exception support, or use the C++ library's files, streams on files, clocks or threads.
# emscripten's libc answers most POSIX calls, so a link alone would not catch one.
set -euo pipefail
nm=$1
shift
undefined=$("$nm" -u "$@" | awk 'NF == 2 {print $2}' | sort -u)
plain_allowed='^(mem(chr|cmp|cpy|move|set)|str(chr|cmp|cpy|error|len|ncmp|rchr|str)|to(lower|upper)|is(alnum|alpha|digit|space|upper|lower|xdigit)|abort|malloc|calloc|realloc|free|__cxa_[a-z_0-9]+|__resumeException|__THREW__|__stack_pointer|__memory_base|__table_base|[gs]etTempRet0|invoke_[a-z]+|__gxx_personality_v0|__dso_handle|_Unwind_[A-Za-z_]+|__indirect_function_table)$'
bad_plain=$(grep -v '^_Z' <<<"$undefined" | grep -Ev "$plain_allowed" || true)
bad_cxx=$(grep '^_Z' <<<"$undefined" | c++filt |
  grep -E 'basic_filebuf|basic_[io]?fstream|__fs::filesystem|std::__2::(cout|cerr|cin|clog)\b|chrono::(system|steady|high_resolution)_clock|random_device|std::__2::thread|getenv' || true)
if [ -n "$bad_plain$bad_cxx" ]; then
  echo "The pure libraries call the operating system or the C library's files:" >&2
  printf '%s\n' $bad_plain >&2
  [ -z "$bad_cxx" ] || printf '%s\n' "$bad_cxx" >&2
  exit 1
fi
echo "The pure libraries call nothing of the operating system ($(wc -l <<<"$undefined") symbols checked)"
