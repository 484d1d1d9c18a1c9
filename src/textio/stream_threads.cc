// The reading and writing threads, on the systems that have threads: each
// works on a ring of blocks beside the thread that filters.
#include "textio/stream_threads.h"

#include <cstring>
#include <thread>

#include "textio/block_ring.h"
#include "textio/control_scan.h"
#include "textio/text_writer.h"
#include "textio/thread_start.h"

// A thread that reads the file's next blocks while the current one is
// filtered, so that the system's copying of them runs beside the filter.
struct read_ahead {
  block_ring ring;          // the blocks between the thread and the reader
  std::thread thread;       // the thread that reads them
  int fd = -1;              // the file the thread reads
  std::uint32_t taken = 0;  // how many blocks the reader has taken
};

// A thread that writes the collected blocks out while the next ones are
// filled, so that the system's copying of them runs beside the filter.
struct write_behind {
  block_ring ring;           // the blocks between the writer and the thread
  std::thread thread;        // the thread that writes them out
  byte_sink sink;            // where the thread writes them: a sink,
  int fd = -1;               // or else this file
  std::uint32_t handed = 0;  // how many blocks the writer has handed over
};

namespace {

// The read-ahead thread: reads block after block into the ring until the
// end of the file, a failed read, or the reader releases the ring.
void read_blocks(void* context) {
  read_ahead& ahead = *static_cast<read_ahead*>(context);
  for (std::uint32_t n = 0;; ++n) {
    unsigned char* block = wait_for_free_block(ahead.ring, n);
    if (block == nullptr) return;  // the reader wants no more
    int error = 0;
    const std::ptrdiff_t got = read_file_bytes(ahead.fd, block, ahead.ring.block_size, error);
    if (got < 0) fail_ring(ahead.ring, error);
    hand_block(ahead.ring, n, got < 0 ? -1 : got);
    if (got <= 0) return;
  }
}

// The write-behind thread: writes every handed block out, in order, until
// the empty block that ends the stream; after a failed write it drops the
// rest, as a writer does.
void write_blocks(void* context) {
  write_behind& behind = *static_cast<write_behind*>(context);
  for (std::uint32_t n = 0;; ++n) {
    const std::ptrdiff_t size = wait_for_handed_block(behind.ring, n);
    if (size > 0 && ring_failure(behind.ring) == 0) {
      const int error = write_destination(behind.sink, behind.fd, ring_block(behind.ring, n),
                                          static_cast<std::size_t>(size));
      if (error != 0) fail_ring(behind.ring, error);
    }
    return_block(behind.ring, n);
    if (size == 0) return;
  }
}

// Fails the writer when its write-behind thread has seen a write fail.
void take_thread_error(text_writer& writer) {
  const int error = ring_failure(writer.behind->ring);
  if (error != 0 && !writer.failed) {
    writer.failed = true;
    writer.error = error;
  }
}

}  // namespace

void end_read_ahead::operator()(read_ahead* ahead) const {
  if (ahead->thread.joinable()) {
    release_ring(ahead->ring);
    ahead->thread.join();
  }
  free_object<read_ahead>{}(ahead);
}

void end_write_behind::operator()(write_behind* behind) const {
  if (behind->thread.joinable()) {
    wait_for_free_block(behind->ring, behind->handed);
    hand_block(behind->ring, behind->handed, 0);
    behind->thread.join();
  }
  free_object<write_behind>{}(behind);
}

bool start_read_ahead(text_reader& reader) {
  read_ahead_thread ahead(make_owned<read_ahead>().release());
  if (ahead == nullptr || !make_ring(ahead->ring, read_ahead_block_size, scan_padding)) {
    return false;
  }
  ahead->fd = reader.fd;
  if (!start_thread(ahead->thread, read_blocks, ahead.get())) return false;
  reader.ahead = std::move(ahead);
  return true;
}

bool refill_from_ahead(text_reader& reader) {
  read_ahead& ahead = *reader.ahead;
  if (ahead.taken > 0) return_block(ahead.ring, ahead.taken - 1);
  const std::uint32_t n = ahead.taken++;
  const std::ptrdiff_t got = wait_for_handed_block(ahead.ring, n);
  if (got <= 0) {
    if (got < 0) {
      reader.failed = true;
      reader.error = ring_failure(ahead.ring);
    }
    reader.at_end = true;
    reader.next = reader.limit = nullptr;
    return false;
  }
  unsigned char* block = ring_block(ahead.ring, n);
  block[got] = 0;
  reader.next = block;
  reader.limit = block + got;
  return true;
}

bool start_write_behind(text_writer& writer) {
  write_behind_thread behind(make_owned<write_behind>().release());
  if (behind == nullptr || !make_ring(behind->ring, writer.write_behind_block, 0)) return false;
  behind->sink = writer.sink;
  behind->fd = writer.fd;
  if (!start_thread(behind->thread, write_blocks, behind.get())) return false;
  // Only now is the writer's own buffer given up: the thread runs.
  unsigned char* first = wait_for_free_block(behind->ring, 0);
  std::memcpy(first, writer.buffer, writer.used);
  writer.buffer = first;
  writer.capacity = behind->ring.block_size;
  writer.storage.reset();
  writer.behind = std::move(behind);
  return true;
}

void hand_over(text_writer& writer) {
  write_behind& behind = *writer.behind;
  take_thread_error(writer);
  if (!writer.failed && writer.used > 0) {
    hand_block(behind.ring, behind.handed, static_cast<std::ptrdiff_t>(writer.used));
    writer.buffer = wait_for_free_block(behind.ring, ++behind.handed);
  }
  writer.used = 0;
}

void wait_written(text_writer& writer) {
  write_behind& behind = *writer.behind;
  // Every handed block is back when the one a full ring ahead is free.
  wait_for_free_block(behind.ring, behind.handed + block_ring::slots - 1);
  take_thread_error(writer);
}
