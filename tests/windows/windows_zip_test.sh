#!/bin/sh
# Builds the Windows zip from a build folder and checks it as a Windows
# user gets it: the program with its version resource, and a README made
# for Windows users (no build lines), the licence and the manual with its
# WINDOWS section in English and in Russian, as text that Notepad opens
# readably (UTF-8 with a byte-order mark, CR LF); and the same bytes when
# it is made again, in another time zone.
#   tests/windows/windows_zip_test.sh BUILD_DIR SOURCE_DIR VERSION
set -eu
build=$1
source=$2
version=$3
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
. "$(dirname "$0")/../zip_test_support.sh"

zip=$(make_zip "$build" "$out/first")
echo "built $(basename "$zip")"
mkdir "$out/x"
(cd "$out/x" && cmake -E tar xf "$zip")
top="$out/x/$(basename "$zip" .zip)"
for file in rowcap.exe README.txt LICENSE.txt rowcap.txt rowcap-ru.txt; do
  [ -f "$top/$file" ] || fail "$file is missing from the zip"
done
for file in README.txt LICENSE.txt rowcap.txt rowcap-ru.txt; do
  [ -f "$top/$file" ] && check_windows_text "$top/$file"
done
tail -c +4 "$top/LICENSE.txt" | tr -d '\r' | cmp -s - "$source/LICENSE" || fail "LICENSE.txt is not the licence"
grep -q 'ПРИМЕРЫ' "$top/rowcap-ru.txt" && grep -q '^WINDOWS' "$top/rowcap-ru.txt" ||
  fail "rowcap-ru.txt is not the Russian manual with its WINDOWS section"
grep -q 'chcp 866' "$top/rowcap.txt" || fail "the manual does not say how to read a report on Windows"
grep -q 'Get-Content -Encoding 866' "$top/rowcap.txt" || fail "the manual lacks the PowerShell way"
grep -q '^WINDOWS' "$top/rowcap.txt" || fail "the manual lacks its WINDOWS section"
grep -q 'rowcap.exe TEXT.DOC 64 S' "$top/README.txt" || fail "the README does not say how to run rowcap.exe"
check_no_build_lines "$top/README.txt"
check_made_again "$build" "$zip"

# The version resource, whose strings are UTF-16.
resource=$(strings -el "$top/rowcap.exe")
for field in FileVersion ProductVersion ProductName FileDescription LegalCopyright OriginalFilename; do
  printf '%s\n' "$resource" | grep -qx "$field" || fail "the version resource lacks $field"
done
printf '%s\n' "$resource" | grep -qx "$version" || fail "the version resource does not say $version"
printf '%s\n' "$resource" | grep -qx 'rowcap.exe' || fail "the original file name is not rowcap.exe"

[ "$failures" = 0 ]
echo "the zip holds the program with its version and the texts with CR LF"
