#!/bin/sh
# Builds ROWCAP.COM from a copy of the sources whose DOS reader block is
# 30 KiB, which leaves the program no room in its segment, and requires
# that the build stops with the size check's reason and leaves no
# ROWCAP.COM behind.
#
#   tests/dos_size_check_test.sh SOURCE_DIR WORK_DIR
set -eu
source_dir=$1
work=$2
rm -rf "$work"
mkdir -p "$work/src"
cp -R "$source_dir/CMakeLists.txt" "$source_dir/CMakePresets.json" "$source_dir/cmake" "$source_dir/dos" \
      "$source_dir/src" "$source_dir/man" "$source_dir/packaging" "$source_dir/README.md" "$source_dir/LICENSE" \
      "$work/src/"
sizes="$work/src/src/system/block_sizes.h"
sed -i 's/reader_block_size = 8 \* 1024;/reader_block_size = 30 * 1024;/' "$sizes"
grep -q 'reader_block_size = 30 \* 1024;' "$sizes" || { echo "FAILED: the reader block's size was not found"; exit 1; }

cmake -S "$work/src" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$work/src/cmake/dos-i386.cmake" \
      -DROWCAP_TESTS=OFF > "$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }
if cmake --build "$work/build" --target rowcap_dos > "$work/build.log" 2>&1; then
  echo "FAILED: a program whose reader block is 30 KiB was built"; cat "$work/build.log"; exit 1
fi
# CMake wraps the message: its lines are joined before they are read.
reason=$(tr -s '\n ' '  ' < "$work/build.log" | grep -o "ROWCAP.COM does not fit its 64 KiB segment: [^:]*: [0-9]* bytes too many" || true)
if [ -z "$reason" ]; then
  echo "FAILED: the build stopped without the size check's reason"; cat "$work/build.log"; exit 1
fi
echo "$reason"
if [ -e "$work/build/ROWCAP.COM" ]; then
  echo "FAILED: the build that did not fit left a ROWCAP.COM behind"; exit 1
fi
# And built once more, as a developer would after a failure: still none.
cmake --build "$work/build" --target rowcap_dos > "$work/again.log" 2>&1 || true
if [ -e "$work/build/ROWCAP.COM" ]; then
  echo "FAILED: a second build left a ROWCAP.COM behind"; exit 1
fi
rm -rf "$work"
echo "the size check stopped the build and left no ROWCAP.COM"
