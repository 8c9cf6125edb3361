#!/usr/bin/env bash
# windows-prefix.sh FOLDER: a fresh Wine prefix in FOLDER (any old one there is removed first),
# made once before the tests so that parallel tests do not each try to create it.
set -euo pipefail
prefix=$(realpath -m "$1")
wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)
export WINEPREFIX=$prefix WINEDEBUG=-all
if [ -d "$prefix" ]; then
  # The server saves the prefix's registry as it ends: waited for before the prefix goes.
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  rm -rf "$prefix"
fi
mkdir -p "$(dirname "$prefix")"
"$wine64" cmd /c exit >/dev/null 2>&1 || { echo "windows-prefix: wine64 cannot make $prefix" >&2; exit 1; }
