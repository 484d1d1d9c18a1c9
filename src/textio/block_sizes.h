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
// The console collects `console_block_size` bytes before it writes them.
//
// Each thread's ring holds `ring_slots` such blocks.
//
// A 16-bit program keeps code, data, buffers and stack in one 64 KiB
// segment and has no threads: its build defines ROWCAP_SMALL_MEMORY for
// the small sizes.
#pragma once

#include <cstddef>

#ifdef ROWCAP_SMALL_MEMORY
inline constexpr std::size_t reader_block_size = 8 * 1024;
inline constexpr std::size_t writer_block_size = 8 * 1024;
inline constexpr std::size_t console_block_size = 2 * 1024;
#else
inline constexpr std::size_t reader_block_size = 64 * 1024;
inline constexpr std::size_t writer_block_size = 64 * 1024;
inline constexpr std::size_t console_block_size = writer_block_size;
#endif
inline constexpr std::size_t read_ahead_block_size = 128 * 1024;
inline constexpr std::size_t output_behind_block_size = 256 * 1024;
inline constexpr std::size_t console_behind_block_size = 64 * 1024;
inline constexpr std::size_t ring_slots = 4;

static_assert(output_behind_block_size >= writer_block_size &&
                  console_behind_block_size >= writer_block_size,
              "a write-behind block must take a writer's whole buffer");
static_assert(read_ahead_block_size >= reader_block_size,
              "read-ahead blocks are read as the reader's blocks would be");
