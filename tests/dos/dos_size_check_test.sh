#!/bin/sh
# Builds ROWCAP.COM from a copy of the sources, then, for each size in a
# table that cannot make a program for DOS, builds it again with that size
# and requires that the build stops with a message that says what does
# not fit, and that it leaves no ROWCAP.COM behind, not even the one the
# good build made before: too large a reader block (one far past what
# the threads of other builds allow among them), and a block or a stack
# of nothing.
#
#   tests/dos/dos_size_check_test.sh SOURCE_DIR WORK_DIR
set -eu
source_dir=$1
work=$2
rm -rf "$work"
mkdir -p "$work/src"
cp -R "$source_dir/CMakeLists.txt" "$source_dir/CMakePresets.json" "$source_dir/cmake" \
      "$source_dir/src" "$source_dir/man" "$source_dir/packaging" "$source_dir/README.md" "$source_dir/LICENSE" \
      "$work/src/"
sizes="$work/src/src/system/block_sizes.h"
cp "$sizes" "$work/block_sizes.good"

cmake -S "$work/src" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$work/src/cmake/dos-i386.cmake" \
      -DROWCAP_TESTS=OFF > "$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }

# name | the line of block_sizes.h as it stands | as the case makes it | what the build must say
# (the message as CMake or the compiler prints it, its lines joined)
failures=0
while IFS='|' read -r name line changed said; do
  cp "$work/block_sizes.good" "$sizes"
  if ! cmake --build "$work/build" --target rowcap_dos > "$work/good.log" 2>&1 || [ ! -e "$work/build/ROWCAP.COM" ]; then
    echo "FAILED: the sources as they are did not build"; cat "$work/good.log"; exit 1
  fi
  sed -i "s/$line/$changed/" "$sizes"
  if cmp -s "$sizes" "$work/block_sizes.good"; then
    echo "FAILED: $name: the line to change was not found"; failures=$((failures + 1)); continue
  fi
  faults=""
  if cmake --build "$work/build" --target rowcap_dos > "$work/build.log" 2>&1; then
    faults="$faults; the build did not stop"
  fi
  # CMake wraps its messages: the lines are joined before they are read.
  reason=$(tr -s '\n ' '  ' < "$work/build.log" | grep -o -- "$said" | head -n 1 || true)
  [ -n "$reason" ] || faults="$faults; the build did not say: $said"
  [ ! -e "$work/build/ROWCAP.COM" ] || faults="$faults; a ROWCAP.COM was left behind"
  # And built once more, as a developer would after a failure: still none.
  cmake --build "$work/build" --target rowcap_dos > "$work/again.log" 2>&1 || true
  [ ! -e "$work/build/ROWCAP.COM" ] || faults="$faults; a second build left a ROWCAP.COM"
  if [ -n "$faults" ]; then
    echo "FAILED: $name$faults"; tr -s '\n ' '  ' < "$work/build.log" | grep -i -o "error.\{0,300\}" | head -n 3
    failures=$((failures + 1))
  else
    echo "ok: $name: $reason"
  fi
done <<'TABLE'
a reader block of 30 KiB|reader_block_size = 8 \* 1024;|reader_block_size = 30 * 1024;|ROWCAP.COM does not fit in DOS memory, its one 64 KiB segment: code and data to [0-9]*, [0-9]* bytes of buffers and stack (the reader's block 30736, [^)]*): [0-9]* bytes too many
a reader block of 256 KiB, more than the read-ahead blocks of the threads|reader_block_size = 8 \* 1024;|reader_block_size = 256 * 1024;|ROWCAP.COM does not fit in DOS memory, its one 64 KiB segment: [^:]*(the reader's block 262160, [^)]*): [0-9]* bytes too many
a writer buffer of 60 KiB|writer_block_size = 4 \* 1024;|writer_block_size = 60 * 1024;|ROWCAP.COM does not fit in DOS memory, [^:]*: [^:]*(the reader's block 8208, the writer's buffer 61440, [^)]*): [0-9]* bytes too many
a reader block of 0|reader_block_size = 8 \* 1024;|reader_block_size = 0;|the reader's block must hold at least a byte
a writer buffer of 0|writer_block_size = 4 \* 1024;|writer_block_size = 0;|the writer's buffer must hold at least a byte
a console buffer of 0|console_block_size = 1024;|console_block_size = 0;|the console's buffer must hold at least a byte
a stack of 0|small_stack_size = 6 \* 1024;|small_stack_size = 0;|the small program needs a stack
TABLE
[ "$failures" -eq 0 ] || exit 1
rm -rf "$work"
echo "every size that cannot make a DOS program stopped the build and left no ROWCAP.COM"
