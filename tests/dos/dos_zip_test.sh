#!/bin/sh
# Builds the DOS zip and checks it as a DOS user gets it: a FreeDOS
# package, laid out as FDINST installs it (APPINFO\ROWCAP.LSM with the
# package's description, BIN\ROWCAP.COM, DOC\ROWCAP\ with a README made
# for DOS users, the manual in English and Russian and the licence as DOS
# text, CP866 with CR LF and at most 80 columns, SOURCE\ROWCAP\ with the
# sources as one zip), every name 8.3, every file deflated, made beside
# the versioned zip as ROWCAP.ZIP; and the same bytes when it is made
# again in another time zone.
#   tests/dos/dos_zip_test.sh BUILD_DIR SOURCE_DIR
set -eu
build=$1
source=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
. "$(dirname "$0")/../zip_test_support.sh"
make_zip "$build" "$out/first" > /dev/null
zip="$out/first/ROWCAP.ZIP"
[ -f "$zip" ] || { echo "FAILED: cpack made no ROWCAP.ZIP"; exit 1; }
cmp -s "$zip" "$(ls "$out"/first/rowcap-*-dos.zip)" || fail "ROWCAP.ZIP is not the versioned zip"
echo "built ROWCAP.ZIP"
mkdir "$out/x"
(cd "$out/x" && cmake -E tar xf "$zip")
top="$out/x"
# Every part of every name 8.3, and every file deflated.
python3 - "$zip" <<'PYTHON' || fail "the zip's names or methods"
import re, sys, zipfile
faults = 0
for entry in zipfile.ZipFile(sys.argv[1]).infolist():
    for part in entry.filename.rstrip("/").split("/"):
        if not re.fullmatch(r"[A-Z0-9_$~!#%&-]{1,8}(\.[A-Z0-9_$~!#%&-]{1,3})?", part):
            print("FAILED: %s is no 8.3 name" % entry.filename); faults += 1
    if not entry.is_dir() and entry.compress_type != zipfile.ZIP_DEFLATED:
        print("FAILED: %s is not deflated" % entry.filename); faults += 1
sys.exit(1 if faults else 0)
PYTHON
wanted="APPINFO/ROWCAP.LSM BIN/ROWCAP.COM DOC/ROWCAP/README.TXT DOC/ROWCAP/ROWCAP.TXT
DOC/ROWCAP/ROWCAPRU.TXT DOC/ROWCAP/LICENSE.TXT SOURCE/ROWCAP/SOURCES.ZIP"
found=$(cd "$top" && find . -type f | sed 's|^\./||' | sort | tr '\n' ' ')
[ "$found" = "$(printf '%s\n' $wanted | sort | tr '\n' ' ')" ] || fail "the zip holds $found"
cmp -s "$top/BIN/ROWCAP.COM" "$build/ROWCAP.COM" || fail "BIN/ROWCAP.COM is not the program built"
doc="$top/DOC/ROWCAP"
for file in "$doc/README.TXT" "$doc/LICENSE.TXT" "$doc/ROWCAP.TXT" "$doc/ROWCAPRU.TXT" "$top/APPINFO/ROWCAP.LSM"; do
  name=$(basename "$file")
  [ -f "$file" ] || continue
  lines=$(grep -c '' "$file")
  crlf=$(grep -c "$(printf '\r')\$" "$file" || true)
  [ "$lines" = "$crlf" ] || fail "$name: $crlf of $lines lines end in CR LF"
  # CP866 throughout: it converts back to UTF-8 without a fault.
  iconv -f CP866 -t UTF-8 "$file" > /dev/null || fail "$name is not CP866"
  # One byte a column in CP866: no line wider than the screen.
  wide=$(tr -d '\r' < "$file" | LC_ALL=C awk 'length > 80 { n++ } END { print n + 0 }')
  [ "$wide" = 0 ] || fail "$name has $wide lines wider than 80 columns"
done
grep -q '^DOS' "$doc/ROWCAP.TXT" || fail "the manual lacks its DOS section"
iconv -f CP866 -t UTF-8 "$doc/ROWCAPRU.TXT" | grep -q '^ПРИМЕРЫ' || fail "ROWCAPRU.TXT is not the Russian manual"
grep -q 'ROWCAP TEXT.DOC 64 S' "$doc/README.TXT" || fail "the README does not say how to run ROWCAP"
grep -q 'FDINST INSTALL ROWCAP.ZIP' "$doc/README.TXT" || fail "the README does not say how to install it on FreeDOS"
grep -q 'BIN\\ROWCAP.COM' "$doc/README.TXT" || fail "the README does not say what to copy on MS-DOS"
check_no_build_lines "$doc/README.TXT"
tr -d '\r' < "$doc/LICENSE.TXT" | cmp -s - "$source/LICENSE" || fail "LICENSE.TXT is not the licence"
# The Russian texts are CP866: the banner's words come back from it.
iconv -f CP866 -t UTF-8 "$doc/README.TXT" | grep -q 'Ошибка открытия файла' || fail "the README's Russian is not CP866"
# The package's description in the LSM format, its fields in order.
fields=$(tr -d '\r' < "$top/APPINFO/ROWCAP.LSM" | sed -n 's/^\([A-Za-z0-9-]*\):.*/\1/p; s/^\(Begin3\|End\)$/\1/p' | tr '\n' ' ')
[ "$fields" = "Begin3 Title Version Entered-date Description Keywords Author Maintained-by Platforms Copying-policy End " ] ||
  fail "ROWCAP.LSM has the fields $fields"
grep -q "^Version: *$(tr -d '\r' < "$source/CMakeLists.txt" | sed -n 's/^project(rowcap VERSION \([0-9.]*\).*/\1/p')" "$top/APPINFO/ROWCAP.LSM" ||
  fail "ROWCAP.LSM does not give the project's version"
for who in Author Maintained-by; do
  grep -q "^$who: *The rowcap developers" "$top/APPINFO/ROWCAP.LSM" || fail "ROWCAP.LSM's $who is not the rowcap developers"
done
grep -q '^Entered-date: *[0-9]\{4\}-[0-9][0-9]-[0-9][0-9]' "$top/APPINFO/ROWCAP.LSM" || fail "ROWCAP.LSM has no date"
# The sources' zip holds the sources.
python3 -c 'import sys, zipfile; names = zipfile.ZipFile(sys.argv[1]).namelist(); sys.exit(0 if "rowcap/src/cli/driver.cc" in names and "rowcap/man/ru/rowcap.1" in names else 1)' \
  "$top/SOURCE/ROWCAP/SOURCES.ZIP" || fail "SOURCES.ZIP does not hold the sources"
check_made_again "$build" "$zip"
[ "$failures" = 0 ]
echo "ROWCAP.ZIP is a FreeDOS package with the program, its texts as DOS text and its sources"
