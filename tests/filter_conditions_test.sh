#!/bin/sh
# The filter holds the rules alone, the same on every system and
# processor: no line of its folder may be a preprocessor conditional
# (#if, #ifdef, #ifndef, #elif, #else), since the tests for a system
# belong to the seam and those for a processor to the scans. The folder
# must hold the filter's sources, so that a wrong path passes nothing.
#
#   tests/filter_conditions_test.sh SOURCE_DIR
set -eu
filter=$1/src/filter
if [ ! -f "$filter/line_filter.cc" ]; then
  echo "FAILED: $filter holds no line_filter.cc"; exit 1
fi
if grep -r -n -E --include='*.h' --include='*.cc' \
     '^[[:space:]]*#[[:space:]]*(if|ifdef|ifndef|elif|elifdef|elifndef|else)([^A-Za-z0-9_]|$)' "$filter"; then
  echo "FAILED: the filter's sources above test for a system or a processor"
  exit 1
fi
echo "ok: no conditional in src/filter"
