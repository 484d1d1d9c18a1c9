# What the tests of the zips share, sourced by them: making a zip with the
# build's CPack configuration, and the checks every zip gets. `fail` and
# `out` (a scratch folder) are the sourcing test's.

# Makes the zip of the build folder $1 in the folder $2, and prints its
# path; in the time zone $3, five hours west of Greenwich unless given.
make_zip() {
  mkdir -p "$2"
  TZ=${3:-EST5} cpack --config "$1/CPackConfig.cmake" -G ZIP -B "$2" > "$2/cpack.log" 2>&1 ||
    { cat "$2/cpack.log"; exit 1; }
  ls "$2"/*.zip
}

# Fails unless a second zip of the build folder $1, made in a time zone
# fourteen hours from the first's, is the same bytes as $2.
check_made_again() {
  again=$(make_zip "$1" "$out/again" JST-9)
  cmp -s "$2" "$again" || fail "a second zip of the same build, in another time zone, differs"
}

# Fails when the README $1 holds lines for building the program.
check_no_build_lines() {
  if grep -qiE 'cmake|apt-get|ctest|preset' "$1"; then fail "$(basename "$1") holds build lines"; fi
}

# Fails unless the text $1 opens readably in Notepad on every Windows
# version: the UTF-8 byte-order mark first, UTF-8 throughout, and every
# line ended by CR LF.
check_windows_text() {
  [ "$(head -c 3 "$1" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "$(basename "$1") has no UTF-8 byte-order mark"
  iconv -f UTF-8 -t UTF-8 "$1" > /dev/null 2>&1 || fail "$(basename "$1") is not UTF-8"
  lines=$(grep -c '' "$1")
  crlf=$(grep -c "$(printf '\r')\$" "$1" || true)
  [ "$lines" = "$crlf" ] || fail "$(basename "$1"): $crlf of $lines lines end in CR LF"
}

# Fails unless the manual as text $1 (UTF-8) holds the command words that
# were once split at a line's end whole, and no word is hyphenated at a
# line's end: a letter followed by a hyphen (U+2010, or "-" where the text
# went to CP866 and back) closes no line.
check_unsplit_words() {
  for word in 'IF ERRORLEVEL 1' 'REPORT01.TXT' '1REPORT0.TXT' '\\.\PhysicalDrive0' '--utf8'; do
    tr -d '\r' < "$1" | grep -qF -- "$word" || fail "$(basename "$1") does not hold $word whole"
  done
  split=$(tr -d '\r' < "$1" | grep -cE '[[:alpha:]](‐|-)$' || true)
  [ "$split" = 0 ] || fail "$(basename "$1") ends $split lines with a word cut by a hyphen"
}
