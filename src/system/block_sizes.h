// The sizes of the streams' blocks, all in one place, and the rules that
// tie them together.
//
// The reader reads the file `reader_block_size` bytes at a time. Once one
// read fills a whole block, the file is likely to fill more, and a thread
// reads the rest of it ahead in blocks of `read_ahead_block_size`.
//
// A writer collects `writer_block_size` bytes before it writes them out.
// Once that buffer is full, a thread may write behind it in blocks of the
// size its owner gives (`output_behind_block_size` for the output file,
// `console_behind_block_size` for the console): the bytes collected so
// far move into the thread's first block, so a write-behind block must
// hold at least a whole buffer, or its thread never starts.
//
// The console collects `console_block_size` bytes before it writes them,
// and keeps what it knows of the system, its two devices and the input's
// identity, in `console_devices_size` bytes at most, both on the heap.
//
// Each thread's ring holds `ring_slots` such blocks. A reading or writing
// thread that has nothing to do sleeps until `ring_wake_batch` blocks
// wait for it, and then works through them in one go, so that it wakes
// once for that many blocks. A filter asks the pipes it reads and writes
// to hold `filter_pipe_size` bytes, more than a ring of blocks. On `few_processors` or fewer the threads
// cannot each have a processor of their own, and a burst of such work
// would hold up the filter: a reading or writing thread is then woken for
// every block, and the console is written by the thread that filters.
//
// A reader's block is followed by `scan_padding` more bytes that a scan
// may read; the reader promises the scans as many (text_reader.h).
//
// A 16-bit program keeps code, data, buffers and stack in one 64 KiB
// segment and has no threads: its build defines ROWCAP_SMALL_MEMORY for
// the small sizes, and `small_memory_need` says how much memory such a
// program takes beyond its code and data.
#pragma once

#include <cstddef>

// How many bytes past a block's end stay readable, so that a scan may
// load whole words beyond it; the first of them is always 0.
inline constexpr std::size_t scan_padding = 16;

// The small program's writer buffer is half its reader's block, and its
// console's buffer 1 KiB: the room for the code of its options.
#ifdef ROWCAP_SMALL_MEMORY
inline constexpr std::size_t reader_block_size = 8 * 1024;
inline constexpr std::size_t writer_block_size = 4 * 1024;
inline constexpr std::size_t console_block_size = 1024;
inline constexpr std::size_t console_devices_size = 152;
#else
inline constexpr std::size_t reader_block_size = 64 * 1024;
inline constexpr std::size_t writer_block_size = 64 * 1024;
inline constexpr std::size_t console_block_size = writer_block_size;
inline constexpr std::size_t console_devices_size = 256;
#endif
inline constexpr std::size_t read_ahead_block_size = 128 * 1024;
inline constexpr std::size_t output_behind_block_size = 256 * 1024;
inline constexpr std::size_t console_behind_block_size = 64 * 1024;
inline constexpr std::size_t ring_slots = 4;
// What a filter asks the pipes on its standard input and output to hold:
// a ring's worth of the threads' blocks and more, so that neither the
// program before it nor the one after waits for it block by block.
inline constexpr std::size_t filter_pipe_size = 1024 * 1024;
inline constexpr unsigned ring_wake_batch = 3;
inline constexpr int few_processors = 2;

// A check writes no output: it drops the text from a buffer of its own
// and collects the lines it tells on standard error in another. In the
// small program both share the memory of the writer's buffer.
#ifdef ROWCAP_SMALL_MEMORY
inline constexpr std::size_t finding_block_size = writer_block_size / 16;
inline constexpr std::size_t dropped_block_size = writer_block_size - finding_block_size;
#else
inline constexpr std::size_t finding_block_size = 64 * 1024;
inline constexpr std::size_t dropped_block_size = 16 * 1024;
#endif
static_assert(finding_block_size > 0 && dropped_block_size > 0,
              "a check's lines and its dropped output need buffers");

static_assert(reader_block_size > 0, "the reader's block must hold at least a byte");
static_assert(writer_block_size > 0, "the writer's buffer must hold at least a byte");
static_assert(console_block_size > 0, "the console's buffer must hold at least a byte");

#ifndef ROWCAP_SMALL_MEMORY
// The threads' rules; the small program has no threads.
static_assert(output_behind_block_size >= writer_block_size &&
                  console_behind_block_size >= writer_block_size &&
                  console_behind_block_size >= finding_block_size,
              "a write-behind block must take a writer's whole buffer");
static_assert(ring_wake_batch >= 1 && ring_wake_batch < ring_slots,
              "a thread beside the filter wakes for some blocks, and the filter keeps one to go on with");
static_assert(read_ahead_block_size >= reader_block_size,
              "read-ahead blocks are read as the reader's blocks would be");
#endif

#ifdef ROWCAP_SMALL_MEMORY
// The small program's heap hands out memory in steps of this many bytes.
inline constexpr std::size_t small_heap_step = 16;

// Returns `size` rounded up to whole heap steps.
constexpr std::size_t in_heap_steps(std::size_t size) {
  return (size + small_heap_step - 1) / small_heap_step * small_heap_step;
}

// The longest output name: the 1, a name as long as a 127-byte command
// tail, and the NUL behind it.
inline constexpr std::size_t longest_output_name = 1 + 127 + 1;

// The stack that the small program keeps free below its top. The DOS
// tests measure how deep the stack goes and require twice that here.
inline constexpr std::size_t small_stack_size = 6 * 1024;
static_assert(small_stack_size > 0, "the small program needs a stack");

// What a run of the small program takes beyond its code and its data:
// the heap's start rounded up to a step, the console's devices and
// buffer, the reader's block with its padding, the output's name and
// buffer, and the stack. Its start-up refuses a memory block that cannot hold this behind
// the data, and its build one segment that cannot; the build names each
// share where it does not fit.
inline constexpr std::size_t small_heap_alignment = small_heap_step - 1;
inline constexpr std::size_t small_devices_share = in_heap_steps(console_devices_size);
inline constexpr std::size_t small_console_share = in_heap_steps(console_block_size);
inline constexpr std::size_t small_reader_share = in_heap_steps(reader_block_size + scan_padding);
inline constexpr std::size_t small_name_share = in_heap_steps(longest_output_name);
inline constexpr std::size_t small_writer_share = in_heap_steps(writer_block_size);
inline constexpr std::size_t small_memory_need = small_heap_alignment + small_devices_share +
                                                 small_console_share + small_reader_share +
                                                 small_name_share + small_writer_share +
                                                 small_stack_size;
#endif
