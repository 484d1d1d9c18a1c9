#!/bin/sh
# Builds the DOS zip and checks it as a DOS user gets it: ROWCAP.COM, and a
# README made for DOS users, the licence and the manual with its DOS
# section as DOS text, CP866 with CR LF and at most 80 columns, at the
# zip's top level under 8.3 names; and the same bytes when it is made
# again.
#   tests/dos_zip_test.sh BUILD_DIR SOURCE_DIR
set -eu
build=$1
source=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
. "$(dirname "$0")/zip_test_support.sh"
zip=$(make_zip "$build" "$out/first")
echo "built $(basename "$zip")"
mkdir "$out/x"
(cd "$out/x" && cmake -E tar xf "$zip")
top="$out/x"
# Every entry an 8.3 name at the top level: DOS cannot enter a folder
# whose name is longer.
for entry in $(python3 -c 'import sys, zipfile; print("\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))' "$zip"); do
  printf '%s\n' "$entry" | grep -qE '^[A-Z0-9_$~!#%&-]{1,8}(\.[A-Z0-9_$~!#%&-]{1,3})?$' ||
    fail "the entry $entry is no 8.3 name at the top level"
done
cmp -s "$top/ROWCAP.COM" "$build/ROWCAP.COM" || fail "ROWCAP.COM is not the program built"
for file in README.TXT LICENSE.TXT ROWCAP.TXT; do
  [ -f "$top/$file" ] || { fail "$file is missing"; continue; }
  lines=$(grep -c '' "$top/$file")
  crlf=$(grep -c "$(printf '\r')\$" "$top/$file" || true)
  [ "$lines" = "$crlf" ] || fail "$file: $crlf of $lines lines end in CR LF"
  # CP866 throughout: it converts back to UTF-8 without a fault.
  iconv -f CP866 -t UTF-8 "$top/$file" > /dev/null || fail "$file is not CP866"
  # One byte a column in CP866: no line wider than the screen.
  wide=$(tr -d '\r' < "$top/$file" | LC_ALL=C awk 'length > 80 { n++ } END { print n + 0 }')
  [ "$wide" = 0 ] || fail "$file has $wide lines wider than 80 columns"
done
grep -q '^DOS' "$top/ROWCAP.TXT" || fail "the manual lacks its DOS section"
grep -q 'ROWCAP TEXT.DOC 64 S' "$top/README.TXT" || fail "the README does not say how to run ROWCAP"
check_no_build_lines "$top/README.TXT"
check_made_again "$build" "$zip"
tr -d '\r' < "$top/LICENSE.TXT" | cmp -s - "$source/LICENSE" || fail "LICENSE.TXT is not the licence"
# The Russian texts are CP866: the banner's words come back from it.
iconv -f CP866 -t UTF-8 "$top/README.TXT" | grep -q 'Ошибка открытия файла' || fail "the README's Russian is not CP866"
[ "$failures" = 0 ]
echo "the DOS zip holds the program and its texts as DOS text"
