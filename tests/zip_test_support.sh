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
