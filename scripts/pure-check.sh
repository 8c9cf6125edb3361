#!/usr/bin/env bash
# pure-check.sh web|windows NM LIBRARY_OR_FOLDER...: fails, naming them, when the pure libraries
# (as em++ or mingw-w64 built them; a folder stands for the lib*.a below it) call anything of
# the system or of the C library beyond memory, strings, characters and the runtime's own
# support (exceptions, thread-local and static objects), or use the C++ library's files,
# streams on files, clocks, threads or environment. Both C libraries answer open, read and
# stat, so a build alone would not catch such a call.
set -euo pipefail
platform=$1
nm=$2
shift 2
case $platform in
  web) runtime='__resumeException|__THREW__|__stack_pointer|__memory_base|__table_base|[gs]etTempRet0|invoke_[a-z]+|__gxx_personality_v0|__dso_handle|__indirect_function_table'
       ctype='' ;;
  windows) runtime='__gxx_personality_seh0|___chkstk_ms|__emutls_get_address|atexit'
           ctype='__imp_' ;;
  *) echo "pure-check.sh: no platform '$platform' (web, windows)" >&2; exit 2 ;;
esac
libraries=()
for given in "$@"; do
  if [ -d "$given" ]; then
    mapfile -t -O ${#libraries[@]} libraries < <(find "$given" -name 'lib*.a' | sort)
  else
    libraries+=("$given")
  fi
done
[ ${#libraries[@]} -gt 0 ] || { echo "pure-check.sh: no libraries in $*" >&2; exit 1; }
undefined=$("$nm" -u "${libraries[@]}" | awk 'NF == 2 {print $2}' | sort -u)
plain_allowed="^(mem(chr|cmp|cpy|move|set)|str(chr|cmp|cpy|error|len|ncmp|rchr|str)|${ctype}(to(lower|upper)|is(alnum|alpha|digit|space|upper|lower|xdigit))|abort|malloc|calloc|realloc|free|__cxa_[a-z_0-9]+|_Unwind_[A-Za-z_]+|$runtime)\$"
bad_plain=$(grep -v '^_Z' <<<"$undefined" | grep -Ev "$plain_allowed" || true)
bad_cxx=$(grep '^_Z' <<<"$undefined" | c++filt |
  grep -E 'basic_filebuf|basic_[io]?fstream|filesystem|std::(__2::)?(cout|cerr|cin|clog)\b|chrono::(_V2::)?(system|steady|high_resolution)_clock|random_device|std::(__2::)?thread|getenv' || true)
if [ -n "$bad_plain$bad_cxx" ]; then
  echo "The pure libraries call the operating system or the C library's files:" >&2
  printf '%s\n' $bad_plain >&2
  [ -z "$bad_cxx" ] || printf '%s\n' "$bad_cxx" >&2
  exit 1
fi
echo "The pure libraries call nothing of the operating system ($(wc -l <<<"$undefined") symbols checked)"
