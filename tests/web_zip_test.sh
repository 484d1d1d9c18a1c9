#!/bin/sh
# Builds the web zip and checks what a user gets: the page as built, its
# README and the licence, under the version's name; and the same bytes
# when it is made again.
#   tests/web_zip_test.sh BUILD_DIR VERSION
set -eu
build=$1
version=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack --config "$build/CPackConfig.cmake" -G ZIP -B "$out" > "$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log"; exit 1; }
zip="$out/rowcap-$version-web.zip"
[ -f "$zip" ] || { echo "FAILED: no rowcap-$version-web.zip"; exit 1; }
mkdir "$out/x"
(cd "$out/x" && cmake -E tar xf "$zip")
top="$out/x/rowcap-$version-web"
failures=0
for name in rowcap.html README.txt LICENSE.txt; do
  [ -f "$top/$name" ] || { echo "FAILED: the zip has no $name"; failures=$((failures + 1)); }
done
cmp -s "$top/rowcap.html" "$build/rowcap.html" || { echo "FAILED: rowcap.html is not the page built"; failures=$((failures + 1)); }
mkdir "$out/again"
cpack --config "$build/CPackConfig.cmake" -G ZIP -B "$out/again" > "$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log"; exit 1; }
cmp -s "$zip" "$out/again/rowcap-$version-web.zip" || { echo "FAILED: a second zip of the same build differs"; failures=$((failures + 1)); }
[ "$failures" = 0 ] || exit 1
echo "rowcap-$version-web.zip holds the page, its README and the licence"
