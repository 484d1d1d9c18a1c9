#!/bin/sh
# Installs the build into a scratch prefix and runs the installed program:
# the binary and the manual page must land where a Unix install puts them,
# and the README's uninstall command must take all of it away again.
#   tests/install_test.sh BUILD_DIR
set -eu
build=$1
here=$(cd "$(dirname "$0")" && pwd)
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" > /dev/null

test -x "$prefix/bin/rowcap" || { echo "bin/rowcap not installed"; exit 1; }
for manual in share/man/man1/rowcap.1.gz share/man/ru/man1/rowcap.1.gz; do
  test -f "$prefix/$manual" || { echo "$manual not installed"; exit 1; }
done

cd "$prefix"
printf 'abcdefg\r\n' > A.TXT
status=0
"$prefix/bin/rowcap" A.TXT 3 > console.log || status=$?
test "$status" -eq 0 || { echo "installed rowcap exited with $status"; exit 1; }
printf 'ab\r\ncde\r\nfg\r\n' > expected
cmp 1A.TXT expected || { echo "installed rowcap wrote the wrong output"; exit 1; }
# "Длина стоки =3" in CP866, as the console gets it in a file.
printf '\204\253\250\255\240 \341\342\256\252\250 =3\r\n' > length_line
grep -q -F -f length_line console.log || { echo "installed rowcap printed the wrong report"; exit 1; }

if command -v man > /dev/null; then
  for manual in share/man/man1/rowcap.1.gz share/man/ru/man1/rowcap.1.gz; do
    warnings=$(LC_ALL=C man --warnings -l "$prefix/$manual" 2>&1 > /dev/null)
    test -z "$warnings" || { echo "$warnings"; exit 1; }
  done
  # `man -L ru rowcap` finds the Russian manual of the install, the
  # English one without it.
  shown=$(MANPATH="$prefix/share/man" LC_ALL=C.UTF-8 MANWIDTH=80 man -L ru rowcap 2>/dev/null | head -5)
  printf '%s\n' "$shown" | grep -q 'ИМЯ' || { echo "man -L ru rowcap does not show the Russian manual"; exit 1; }
  shown=$(MANPATH="$prefix/share/man" LC_ALL=C.UTF-8 MANWIDTH=80 man -L en rowcap 2>/dev/null | head -5)
  printf '%s\n' "$shown" | grep -q 'NAME' || { echo "man -L en rowcap does not show the English manual"; exit 1; }
fi
# The README's way to uninstall, as written there but for sudo and the
# build folder: every installed file goes, and nothing else.
uninstall=$(grep '^xargs.*install_manifest.txt' "$here/../README.md") ||
  { echo "the README shows no uninstall command"; exit 1; }
uninstall=$(printf '%s\n' "$uninstall" | sed "s| sudo | |; s|build-release/|$build/|")
(cd "$prefix" && sh -c "$uninstall") || { echo "the README's uninstall command failed"; exit 1; }
left=$(cd "$prefix" && find . -type f ! -name A.TXT ! -name 1A.TXT ! -name console.log ! -name expected \
       ! -name length_line | sort | tr '\n' ' ')
test -z "$left" || { echo "the README's uninstall left $left"; exit 1; }
test -f "$prefix/A.TXT" || { echo "the README's uninstall removed a file it did not install"; exit 1; }
echo "installed, ran and uninstalled from $prefix"
