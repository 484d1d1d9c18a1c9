#!/bin/sh
# The streams' front door hands the filter what it uses and no system
# header: every header that the compiler reads for text_streams.h and for
# each of the filter's own files is listed (-H), and none may be one of
# the system's folder (src/system/) or the failure line's, which only the
# driver writes; but for the two records that the streams hold, the
# memory the system gives (owned_memory.h) and the sink a writer may
# write to instead of its file (byte_sink.h), and the small program's
# switches (small_program.h), which bring no call and no size. The door's listing must name the streams' own headers,
# so that a compiler that lists nothing passes nothing.
#
#   tests/front_door_test.sh COMPILER SOURCE_DIR
set -eu
compiler=$1
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$source_dir"
failures=0
for file in src/textio/text_streams.h src/filter/*.h src/filter/line_filter.cc src/filter/utf8_start.cc; do
  if ! "$compiler" -std=c++20 -I src -E -H -x c++ "$file" \
       > /dev/null 2> "$work/headers"; then
    echo "FAILED: $file does not compile:"; cat "$work/headers"; failures=$((failures + 1)); continue
  fi
  if [ "$file" = src/textio/text_streams.h ] &&
     ! grep -q '^\.* .*src/textio/text_reader\.h$' "$work/headers"; then
    echo "FAILED: $file: the compiler listed no header of the streams"; failures=$((failures + 1))
    continue
  fi
  if grep -e '^\.* .*src/system/' -e '^\.* .*/failure_line\.h$' "$work/headers" |
     grep -v -e '^\.* .*src/system/owned_memory\.h$' -e '^\.* .*src/system/byte_sink\.h$' \
             -e '^\.* .*src/system/small_program\.h$' > "$work/found"; then
    echo "FAILED: $file reaches:"; cat "$work/found"; failures=$((failures + 1))
  else
    echo "ok: $file"
  fi
done
[ "$failures" -eq 0 ]
