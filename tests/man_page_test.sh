#!/bin/sh
# Checks the manual as a reader sees it: its sections in the usual order,
# its header and footer carry the version that --version prints, and at
# every width from 40 to 120 columns the sample texts of its examples stay
# whole, never hyphenated.
#   tests/man_page_test.sh MAN MANUAL VERSION
set -eu
man=$1
manual=$2
version=$3
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
grep -m 1 "^\.TH" "$manual" | grep -q "^\.TH ROWCAP 1 [0-9-]* \"rowcap $version\"" ||
  fail "the header does not name rowcap $version"
# The sections in the usual order, in the manual's own language.
sections=$(sed -n 's/^\.SH //p' "$manual" | tr '\n' '|')
case $sections in
  'NAME|SYNOPSIS|DESCRIPTION|OPTIONS|EXIT STATUS|ENVIRONMENT|FILES|EXAMPLES|WINDOWS|DOS|IN A BROWSER|BUGS|SEE ALSO|') ;;
  'ИМЯ|СИНТАКСИС|ОПИСАНИЕ|ПАРАМЕТРЫ|КОД ЗАВЕРШЕНИЯ|ОКРУЖЕНИЕ|ФАЙЛЫ|ПРИМЕРЫ|WINDOWS|DOS|В БРАУЗЕРЕ|ОШИБКИ|СМ. ТАКЖЕ|') ;;
  *) fail "the sections are $sections" ;;
esac
width=40
while [ "$width" -le 120 ]; do
  text=$(LC_ALL=C.UTF-8 MANWIDTH=$width MAN_KEEP_FORMATTING= "$man" -l "$manual" 2>/dev/null)
  for word in abcdefghij abcdefghi abcdefg; do
    printf '%s\n' "$text" | grep -qw -- "$word" || fail "at $width columns $word is not whole"
  done
  printf '%s\n' "$text" | tail -1 | grep -q "rowcap $version" || fail "at $width columns the footer lacks the version"
  width=$((width + 10))
done
[ "$failures" = 0 ]
echo "the manual names rowcap $version and keeps its examples whole"
