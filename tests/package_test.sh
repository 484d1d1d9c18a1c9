#!/bin/sh
# Builds the Debian package from a build folder, checks what it holds and
# where, that it carries the licence as its copyright file and that a
# second build of it is the same bytes, and has lintian look at it: no
# error is allowed, and for a hardened build no lack of hardening.
#   tests/package_test.sh BUILD_DIR SOURCE_DIR hardened|plain
set -eu
build=$1
source=$2
hardened=${3:-hardened}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" > "$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/rowcap_*_amd64.deb 2>/dev/null || ls "$out"/rowcap_*.deb)
echo "built $(basename "$deb")"
dpkg-deb -c "$deb" | awk '{print $6}' | sort > "$out/files"
cat "$out/files"
for wanted in ./usr/bin/rowcap ./usr/share/man/man1/rowcap.1.gz ./usr/share/man/ru/man1/rowcap.1.gz \
              ./usr/share/doc/rowcap/copyright \
              ./usr/share/doc/rowcap/changelog.gz; do
  grep -qx "$wanted" "$out/files" || { echo "missing from the package: $wanted"; exit 1; }
done
# The licence in the copyright file is LICENSE's text, word for word.
dpkg-deb -x "$deb" "$out/root"
sed -n '/^License: Expat$/,$p' "$out/root/usr/share/doc/rowcap/copyright" | tail -n +2 |
  sed -e 's/^ //' -e 's/^\.$//' > "$out/licence"
sed -n '/^Permission/,$p' "$source/LICENSE" > "$out/expected-licence"
cmp "$out/licence" "$out/expected-licence" ||
  { echo "the copyright file's licence differs from LICENSE"; exit 1; }
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' \
  "$out/root/usr/share/doc/rowcap/copyright" || { echo "the copyright file is not machine-readable"; exit 1; }

# The changelog names the package's version and is signed by its
# maintainer, and says nothing of builds that the package does not hold.
changelog=$(gzip -dc "$out/root/usr/share/doc/rowcap/changelog.gz")
maintainer=$(dpkg-deb -f "$deb" Maintainer)
version=$(dpkg-deb -f "$deb" Version)
printf '%s\n' "$changelog" | head -1 | grep -q "^rowcap ($version) " ||
  { echo "the changelog does not name $version"; exit 1; }
printf '%s\n' "$changelog" | grep -qF " -- $maintainer  " ||
  { echo "the changelog is not signed by the maintainer $maintainer"; exit 1; }
if printf '%s\n' "$changelog" | grep -qi 'windows\|dos\|browser'; then
  echo "the changelog speaks of a build the package does not hold"; exit 1
fi

# A second package from the same build is the same bytes.
sleep 1
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out/again" > "$out/cpack2.log" 2>&1 ||
  { cat "$out/cpack2.log"; exit 1; }
cmp "$deb" "$out/again/$(basename "$deb")" || { echo "two packages of one build differ"; exit 1; }
echo "the package is reproducible and carries the licence"

control=$(dpkg-deb -f "$deb" Section Depends Description)
echo "$control"
echo "$control" | grep -qx 'Section: utils' || { echo "section is not utils"; exit 1; }
echo "$control" | grep -q '^Depends:.*libc6' || { echo "no computed dependency on libc6"; exit 1; }
lintian --fail-on error --pedantic --display-info "$deb" > "$out/lintian.log" 2>&1 ||
  { cat "$out/lintian.log"; exit 1; }
cat "$out/lintian.log"
if [ "$hardened" = hardened ] && grep -q 'hardening-' "$out/lintian.log"; then
  echo "lintian finds the program not hardened"; exit 1
fi
echo "lintian found no error, nor in a hardened build a lack of hardening"
