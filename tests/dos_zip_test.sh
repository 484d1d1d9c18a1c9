#!/bin/sh
# Builds the DOS zip and checks it as a DOS user gets it: ROWCAP.COM, and
# the README, the licence and the manual as DOS text, CP866 with CR LF,
# under 8.3 names.
#   tests/dos_zip_test.sh BUILD_DIR SOURCE_DIR
set -eu
build=$1
source=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
cpack --config "$build/CPackConfig.cmake" -G ZIP -B "$out" > "$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log"; exit 1; }
zip=$(ls "$out"/rowcap-*-dos.zip)
echo "built $(basename "$zip")"
mkdir "$out/x"
(cd "$out/x" && cmake -E tar xf "$zip")
top="$out/x/$(basename "$zip" .zip)"
cmp -s "$top/ROWCAP.COM" "$build/ROWCAP.COM" || fail "ROWCAP.COM is not the program built"
for file in README.TXT LICENSE.TXT ROWCAP.TXT; do
  [ -f "$top/$file" ] || { fail "$file is missing"; continue; }
  lines=$(grep -c '' "$top/$file")
  crlf=$(grep -c "$(printf '\r')\$" "$top/$file" || true)
  [ "$lines" = "$crlf" ] || fail "$file: $crlf of $lines lines end in CR LF"
  # CP866 throughout: it converts back to UTF-8 without a fault.
  iconv -f CP866 -t UTF-8 "$top/$file" > /dev/null || fail "$file is not CP866"
done
tr -d '\r' < "$top/LICENSE.TXT" | cmp -s - "$source/LICENSE" || fail "LICENSE.TXT is not the licence"
# The Russian texts are CP866: the banner's words come back from it.
iconv -f CP866 -t UTF-8 "$top/README.TXT" | grep -q 'Длина стоки' || fail "the README's Russian is not CP866"
[ "$failures" = 0 ]
echo "the DOS zip holds the program and its texts as DOS text"
