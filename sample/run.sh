#!/bin/sh
# Runs rowcap on the shipped sample in a scratch copy and shows the
# console and the output file in UTF-8.
#   sample/run.sh BUILD_DIR
set -eu
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work="$build/sample"
mkdir -p "$work"
cp "$here/TEXT.DOC" "$work/TEXT.DOC"
cd "$work"
echo "\$ rowcap TEXT.DOC 40 S"
status=0
"$build/rowcap" TEXT.DOC 40 S > console.log || status=$?
# Control bytes that the report names are shown in caret notation (^G).
iconv -f CP866 -t UTF-8 console.log | tr -d '\r' |
  perl -pe 's/([\x00-\x08\x0b-\x1f])/"^" . chr(ord($1) + 64)/ge'
echo "(exit status $status)"
echo
echo "--- 1TEXT.DOC, shown in UTF-8 without CR, form feed as ^L ---"
iconv -f CP866 -t UTF-8 1TEXT.DOC | sed 's/\r$//; s/\f/^L/g'
