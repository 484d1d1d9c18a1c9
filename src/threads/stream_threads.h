// The threads that read a file ahead and write a file behind, where the
// system has threads: one back end per kind of system, chosen by the
// build (stream_threads.cc with threads, stream_threads_none.cc without,
// where no thread ever starts). They speak of descriptors, blocks, sizes
// and errors only: each stream keeps its own fields from what it is
// handed. Every call here is made from the thread that filters.
//
// The front door of the threads' folder: it hands on the memory that the
// streams' blocks are taken from, and the sink that a writer and its
// thread write to; not the system's calls, which only the threads' and
// the streams' own sources make.
#pragma once

#include <cstddef>
#include <memory>

#include "system/byte_sink.h"
#include "system/owned_memory.h"

// A thread reading ahead, and one writing behind, as the back end has them.
struct read_ahead;
struct write_behind;

// Stops a read-ahead thread, waits for it and frees its ring.
struct end_read_ahead {
  void operator()(read_ahead* ahead) const;
};

// Lets a write-behind thread write what it was handed, waits for it and
// frees its ring.
struct end_write_behind {
  void operator()(write_behind* behind) const;
};

using read_ahead_thread = std::unique_ptr<read_ahead, end_read_ahead>;
using write_behind_thread = std::unique_ptr<write_behind, end_write_behind>;

// Returns a thread that reads the file `fd` on from where it stands, in
// blocks of `block_size` bytes, each followed by `padding` more bytes that
// the reader may use; null when no thread or ring can be had. Where
// `waits_for_writer` says a read of the file may wait for a writer (a
// pipe), the thread waits for its bytes in short spells, so that it
// stops soon once its reader wants no more, whether or not the writer
// says more.
read_ahead_thread start_read_ahead(int fd, std::size_t block_size, std::size_t padding,
                                   bool waits_for_writer);

// One block that a read-ahead thread read.
struct read_block {
  unsigned char* bytes = nullptr;  // the bytes, with the padding behind them
  std::size_t size = 0;            // how many; 0 at the end of the data
  int error = 0;                   // the errno of the read that failed, which ends the data
};

// Returns the next block that the thread read; the block returned before
// goes back to the thread.
read_block next_read_block(read_ahead& ahead);

// Returns a thread that writes the blocks it is handed, in order, to
// `sink`, or to the file `fd` where there is no sink; each block holds
// `block_size` bytes. Null when no thread or ring can be had.
write_behind_thread start_write_behind(const byte_sink& sink, int fd, std::size_t block_size);

// Returns the block to fill first.
unsigned char* first_write_block(write_behind& behind);

// Hands the `size` bytes filled in the current block to the thread, and
// returns the next block to fill, waiting until the thread has one free.
unsigned char* hand_to_thread(write_behind& behind, std::size_t size);

// Returns the errno of the first write of the thread that failed, or 0;
// after a failure the thread drops what it is handed.
int write_behind_error(const write_behind& behind);

// Waits until the thread has written every block it was handed; returns
// its error, or 0.
int wait_written(write_behind& behind);
