// The threads that read a file ahead and write a file behind, where the
// system has threads: one back end per kind of system, chosen by the
// build (stream_threads.cc with threads, stream_threads_none.cc without).
// The streams call these only from the thread that filters.
#pragma once

#include <memory>

struct text_reader;
struct text_writer;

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

// Returns true when a thread reads the rest of the reader's file ahead;
// false, the reader left as it was, when no thread or ring can be had.
bool start_read_ahead(text_reader& reader);

// Returns true when the read-ahead thread's next block is the reader's
// block; false at the end of the data, or after a failed read, which
// fails the reader. The block taken before goes back to the thread.
bool refill_from_ahead(text_reader& reader);

// Returns true when a thread writes the writer's full buffers behind it,
// the bytes collected so far moved into its first block; false, the
// writer left as it was, when no thread or ring can be had.
bool start_write_behind(text_writer& writer);

// Hands the collected bytes to the write-behind thread and takes the next
// free block as the buffer; a failure the thread has seen fails the writer.
void hand_over(text_writer& writer);

// Waits until the write-behind thread has written every handed block;
// its failure, if any, then fails the writer.
void wait_written(text_writer& writer);
