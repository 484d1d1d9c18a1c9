#!/bin/sh
# Runs the Windows build the way a Unix shell starts it under wine, with
# standard output redirected by the shell, where the handle the program
# gets answers a file id but no volume: the console guards must hold, a
# console into an unrelated file must work, a pipe whose reader went
# away must not fail the run, and neither must a standard output that the
# shell closed; one that fails on writing must.
#   tests/windows/windows_shell_test.sh EMULATOR ROWCAP_EXE
set -eu
emulator=$1
program=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# The console's texts as the program writes them: CP866 with CR LF.
say() { printf '%s\n' "$1" | iconv -f UTF-8 -t CP866 | sed 's/$/\r/'; }
say 'rowcap 1.0: ограничение длины строк и удаление управляющих символов' > banner
open_failed() { cat banner; printf 'Ошибка открытия файла %s !\n' "$1" | iconv -t CP866 | sed 's/$/\r/'; }
rowcap() { timeout 60 "$emulator" "$program" "$@"; }

i=0
while [ $i -lt 20000 ]; do printf 'abcdefghij\r\n'; i=$((i + 1)); done > A.TXT
cp A.TXT original

# The console into the input, appended to it or open for reading and
# writing at its start, standard error with it or not: refused, and not a
# byte of the console reaches the input; standard error tells why where
# it is not the input too.
for how in '>>' '1<>' '1<> 2>&1' '>> 2>&1'; do
  status=0
  case $how in
    '>>') rowcap A.TXT 1 >> A.TXT 2> errors || status=$? ;;
    '1<>') rowcap A.TXT 1 1<> A.TXT 2> errors || status=$? ;;
    '1<> 2>&1') rowcap A.TXT 1 1<> A.TXT 2>&1 || status=$? ;;
    '>> 2>&1') rowcap A.TXT 1 >> A.TXT 2>&1 || status=$? ;;
  esac
  [ "$status" = 1 ] || fail "$how A.TXT: status $status, not 1"
  cmp -s A.TXT original || fail "$how A.TXT: the input holds $(wc -c < A.TXT) bytes, not $(wc -c < original)"
  case $how in
    *'2>&1') ;;
    *) [ "$(cat errors)" = "rowcap: A.TXT: is the file the console is written to" ] ||
         fail "$how A.TXT: standard error holds: $(cat errors)" ;;
  esac
  [ ! -e 1A.TXT ] || fail "$how A.TXT: an output was made"
  cp original A.TXT
done

# The console redirected into the output: refused, not converted.
status=0; rowcap A.TXT 5 > 1A.TXT || status=$?
open_failed 1A.TXT > expected
[ "$status" = 1 ] || fail "> 1A.TXT: status $status, not 1"
cmp -s 1A.TXT expected || fail "> 1A.TXT: it holds something else than the refusal"
rm -f 1A.TXT

# The console into another file: a normal run, the bytes exact.
status=0; rowcap A.TXT 20 > LOG || status=$?
{ cat banner; say 'Обработка файла A.TXT'; say 'Длина стоки =20'; say ''
  say 'Сделано 0 переносов и 0 замен.'; say 'Максимальная длина строки 11 символов.'; } > expected
[ "$status" = 0 ] || fail "> LOG: status $status, not 0"
cmp -s LOG expected || fail "> LOG: the console file differs"
cmp -s 1A.TXT original || fail "> LOG: the output differs from the input"

# A pipe whose reader went away after ten bytes: the output whole, status 0.
rm -f 1A.TXT
{ status=0; rowcap A.TXT 4 || status=$?; echo "$status" > status; } | head -c 10 > /dev/null
[ "$(cat status)" = 0 ] || fail "| head -c 10: status $(cat status), not 0"
[ "$(wc -c < 1A.TXT)" = 320000 ] || fail "| head -c 10: the output holds $(wc -c < 1A.TXT) bytes"

# Standard output closed by the shell: no console, as on Linux, so the
# run converts the file whole and ends with status 0.
rm -f 1A.TXT
status=0; rowcap A.TXT 4 >&- 2> errors || status=$?
[ "$status" = 0 ] || fail ">&-: status $status, not 0 ($(cat errors))"
[ "$(wc -c < 1A.TXT)" = 320000 ] || fail ">&-: the output holds $(wc -c < 1A.TXT) bytes"
[ ! -s errors ] || fail ">&-: standard error holds: $(cat errors)"

# A console that takes the first bytes and fails later is still a failure.
rm -f 1A.TXT
status=0; rowcap A.TXT 4 > /dev/full 2> errors || status=$?
[ "$status" = 1 ] || fail "> /dev/full: status $status, not 1"
grep -q "^rowcap: standard output: " errors || fail "> /dev/full: standard error holds: $(cat errors)"

[ "$failures" = 0 ] || exit 1
echo "the guards held for a console the shell redirected, a closed pipe was no failure, a closed"
echo "standard output no console, and a full one a failure"
