#!/bin/sh
# Runs the Windows build on a real console: wine on a pseudo-terminal (made
# by script(1)), where the texts must appear as Unicode, a replaced control
# byte in caret notation and a name outside every ANSI code page as it is,
# with no raw control byte reaching the terminal, and a message longer
# than a block with no character cut. Compared as text, after
# the terminal control sequences that wine's console adds are stripped.
#   tests/windows/windows_console_test.sh EMULATOR ROWCAP_EXE
set -eu
emulator=$1
program=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
name='файл.txt'
printf 'ab\a\033\n' > "$name"
script -qec "'$emulator' '$program' '$name' 3" /dev/null < /dev/null > screen.raw
esc=$(printf '\033')
bel=$(printf '\a')
# CSI sequences (cursor shown and hidden) and OSC ones (a window title).
sed -e "s/$esc\[[0-9;?]*[A-Za-z]//g" -e "s/$esc][^$bel]*$bel//g" screen.raw | tr -d '\r' > screen.txt
cat > expected.txt <<'TEXT'
rowcap 1.0: ограничение длины строк и удаление управляющих символов
Обработка файла файл.txt
Длина стоки =3
Перенос строки 1
Замена в строке 1 символа ^G
Замена в строке 1 символа ^[

Сделано 1 переносов и 2 замен.
Максимальная длина строки 5 символов.
TEXT
if ! cmp -s screen.txt expected.txt; then
  echo "the console showed:"; cat -v screen.txt
  echo "expected:"; cat expected.txt
  exit 1
fi
if grep -q "$bel" screen.txt || grep -q "$esc" screen.txt; then
  echo "a raw control byte reached the terminal"; exit 1
fi
test -f "1$name" || { echo "1$name was not written"; exit 1; }

# A message longer than the console's buffer: the name of a missing file
# of 30,000 CJK characters, which no block may cut inside a character.
long=$(i=0; while [ $i -lt 30000 ]; do printf '中'; i=$((i + 1)); done)
script -qec "'$emulator' '$program' '$long' 3" /dev/null < /dev/null > long.raw || true
replacement=$(printf '\357\277\275')
if grep -qF "$replacement" long.raw; then
  echo "a long message showed U+FFFD where a block cut a character"; exit 1
fi
sed -e "s/$esc\[[0-9;?]*[A-Za-z]//g" -e "s/$esc][^$bel]*$bel//g" long.raw | tr -d '\r\n' > long.txt
# Looked for by the shell: grep takes minutes over a pattern this long.
shown=$(cat long.txt)
case "$shown" in *"$long"*) ;; *) echo "the long name was not shown whole"; exit 1 ;; esac
# The cause of the failure, on standard error, takes the same wide path.
case "$shown" in *"rowcap: $long: "*) ;; *) echo "the standard-error line was not shown whole"; exit 1 ;; esac
echo "the console showed the report as text, with carets, and a long message whole"
