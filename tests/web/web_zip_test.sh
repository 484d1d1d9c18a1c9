#!/bin/sh
# Builds the web zip and checks what a user gets: the page as built, its
# README and the licence as text that Notepad opens readably (UTF-8 with a
# byte-order mark, CR LF), under the version's name; and the same bytes
# when it is made again, in another time zone.
#   tests/web/web_zip_test.sh BUILD_DIR VERSION
set -eu
build=$1
version=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
. "$(dirname "$0")/../zip_test_support.sh"
make_zip "$build" "$out/first" > /dev/null
zip="$out/first/rowcap-$version-web.zip"
[ -f "$zip" ] || { echo "FAILED: no rowcap-$version-web.zip"; exit 1; }
mkdir "$out/x"
(cd "$out/x" && cmake -E tar xf "$zip")
top="$out/x/rowcap-$version-web"
for name in rowcap.html README.txt LICENSE.txt; do
  [ -f "$top/$name" ] || fail "the zip has no $name"
done
cmp -s "$top/rowcap.html" "$build/rowcap.html" || fail "rowcap.html is not the page built"
for name in README.txt LICENSE.txt; do
  [ -f "$top/$name" ] && check_windows_text "$top/$name"
done
check_no_build_lines "$top/README.txt"
check_made_again "$build" "$zip"
[ "$failures" = 0 ] || exit 1
echo "rowcap-$version-web.zip holds the page, its README and the licence"
