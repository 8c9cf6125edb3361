#!/usr/bin/env bash
# zip_contents.sh ZIP PAGE SAMPLES NATIVE_BIN WINE64: the Windows zip as a user unpacks it. Every
# member's CRC holds; it carries the four programs, the browser page and the sample set as
# built, a README.txt and the licence with Windows line ends; the programs run from it on its
# samples as the native ones do; and the page, opened from the unpacked folder, starts its
# module (the palette's tiles come from it).
set -uo pipefail
zip=$1 page=$2 samples=$3 native_bin=$4 wine64=$5
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

unzip -tq "$zip" >/dev/null || fail "a member's CRC does not hold"
unzip -q "$zip" -d "$scratch" || { echo "FAIL: cannot unpack $zip"; exit 1; }
folder=$(echo "$scratch"/dunmarrow-*)
expected=$(printf '%s\n' CHIP_CHECK.exe CHIP_DIG.exe CHIP_HERO.exe CHIP_MAKE.exe LICENSE.txt \
  README.txt editors.html; for f in "$samples"/*; do echo "samples/$(basename "$f")"; done)
actual=$(cd "$folder" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$actual" = "$(echo "$expected" | LC_ALL=C sort)" ] || fail "the members: $actual"

cmp -s "$page" "$folder/editors.html" || fail "editors.html is not the page as built"
for f in "$samples"/*; do
  cmp -s "$f" "$folder/samples/$(basename "$f")" || fail "samples/$(basename "$f") differs"
done

for text in README.txt LICENSE.txt; do
  [ "$(grep -c $'\r$' "$folder/$text")" = "$(wc -l <"$folder/$text")" ] ||
    fail "$text: a line does not end with CR LF"
done
readme=$(tr -d '\r' <"$folder/README.txt")
for line in 'Get-Content answers.txt | .\CHIP_DIG.exe' 'Get-Content make-answers.txt | .\CHIP_MAKE.exe' \
    'Get-Content hero-answers.txt | .\CHIP_HERO.exe' 'CHIP_DIG.exe < answers.txt' \
    '.\CHIP_CHECK.exe mazes samples\10A.bin samples\10B.bin' 'Exit codes' 'editors.html' \
    'issue tracker' "\$env:Path += " 'cmd /c "CHIP_CHECK.exe render maze.lvl - > maze.png"'; do
  grep -qF -- "$line" <<<"$readme" || fail "README.txt does not say: $line"
done
grep -qF '@VERSION@' <<<"$readme" && fail "README.txt: @VERSION@ left as it is"

# The programs from the zip, on its own samples, against the native ones.
cp -r "$folder/samples" "$scratch/native-samples"
(cd "$folder" && "$wine64" CHIP_CHECK.exe mazes 'samples\10A.bin' 'samples\10B.bin' >../zip.out 2>&1
 echo $? >../zip.code)
(cd "$scratch" && "$native_bin/CHIP_CHECK" mazes native-samples/10A.bin native-samples/10B.bin \
   >native.out 2>&1; echo $? >native.code)
cmp -s "$scratch/zip.code" "$scratch/native.code" || fail "CHIP_CHECK.exe mazes: exit $(cat "$scratch/zip.code")"
cmp -s "$scratch/zip.out" "$scratch/native.out" || fail "CHIP_CHECK.exe mazes: $(head -3 "$scratch/zip.out")"
printf 'samples\\10A.bin\nsamples\\10B.bin\nmaze5.lvl\n5\n' >"$scratch/answers.txt"
(cd "$folder" && "$wine64" CHIP_DIG.exe <../answers.txt >/dev/null 2>&1; echo $? >../dig.code)
[ "$(cat "$scratch/dig.code")" = 0 ] && [ -s "$folder/maze5.lvl" ] ||
  fail "CHIP_DIG.exe on the zip's samples: exit $(cat "$scratch/dig.code")"

# The page as a user opens it, from the unpacked folder.
chromium=$(command -v chromium || command -v chromium-browser) || { fail "no chromium to open the page"; chromium=; }
if [ -n "$chromium" ]; then
  timeout 120 "$chromium" --headless --no-sandbox --disable-gpu --virtual-time-budget=10000 \
    --user-data-dir="$scratch/profile" --dump-dom "file://$folder/editors.html" \
    >"$scratch/dom.html" 2>/dev/null
  grep -q 'id="tile-63"' "$scratch/dom.html" || fail "the page from the zip did not start its module"
fi
echo "the zip: $failures failures"
[ "$failures" -eq 0 ]
