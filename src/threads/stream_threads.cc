// The reading and writing threads, on the systems that have threads: each
// works on a ring of blocks beside the thread that filters.
#include "threads/stream_threads.h"

#include <cerrno>
#include <thread>

#include "system/system.h"
#include "threads/block_ring.h"
#include "threads/thread_start.h"

// A thread that reads the file's next blocks while the current one is
// filtered, so that the system's copying of them runs beside the filter.
struct read_ahead {
  block_ring ring;          // the blocks between the thread and the reader
  std::thread thread;       // the thread that reads them
  int fd = -1;              // the file the thread reads
  bool waits = false;       // its reads may wait for a writer: a pipe, a FIFO or a terminal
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

// Returns how many blocks a reading or writing thread waits for before it
// is woken: a batch where it has a processor to work through them beside
// the filter, one at a time where it has not.
std::uint32_t wake_batch() { return usable_processors() > few_processors ? ring_wake_batch : 1; }

// How long a thread whose file waits for a writer waits for bytes before
// it looks whether its reader still wants them.
constexpr int wait_spell_milliseconds = 20;

// Returns true once the file `ahead` reads has bytes, its end or an error
// for the block `n`; false when the reader released the ring first, so
// that a reader that stopped early (at a Ctrl-Z, or at a failed write) is
// never kept waiting for a writer that has nothing more to say. While the
// reader itself waits for this very block it cannot stop, so the thread
// then waits for the writer without a limit: a pipeline whose writer is
// quiet for hours (`tail -f`) does not wake the thread fifty times a
// second.
bool bytes_come(read_ahead& ahead, std::uint32_t n) {
  for (;;) {
    const int spell = consumer_waits_for(ahead.ring, n) ? -1 : wait_spell_milliseconds;
    if (wait_for_bytes(ahead.fd, spell) != ETIMEDOUT) return true;
    if (wait_for_free_block(ahead.ring, n) == nullptr) return false;
  }
}

// The read-ahead thread: reads block after block into the ring until the
// end of the file, a failed read, or the reader releases the ring.
void read_blocks(void* context) {
  read_ahead& ahead = *static_cast<read_ahead*>(context);
  for (std::uint32_t n = 0;; ++n) {
    unsigned char* block = wait_for_free_block(ahead.ring, n);
    if (block == nullptr) return;  // the reader wants no more
    if (ahead.waits && !bytes_come(ahead, n)) return;
    std::size_t got = 0;
    const int error = read_file_bytes(ahead.fd, block, ahead.ring.block_size, got);
    if (error != 0) fail_ring(ahead.ring, error);
    hand_block(ahead.ring, n, error != 0 ? -1 : static_cast<std::ptrdiff_t>(got));
    if (error != 0 || got == 0) return;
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

read_ahead_thread start_read_ahead(int fd, std::size_t block_size, std::size_t padding,
                                   bool waits_for_writer) {
  read_ahead_thread ahead(make_owned<read_ahead>().release());
  // The thread reads a batch of blocks each time it wakes, where it has a
  // processor of its own, while the filter works on the ones read before.
  if (ahead == nullptr || !make_ring(ahead->ring, block_size, padding, wake_batch(), 1)) {
    return nullptr;
  }
  ahead->fd = fd;
  ahead->waits = waits_for_writer;
  if (!start_thread(ahead->thread, read_blocks, ahead.get())) return nullptr;
  return ahead;
}

read_block next_read_block(read_ahead& ahead) {
  if (ahead.taken > 0) return_block(ahead.ring, ahead.taken - 1);
  const std::uint32_t n = ahead.taken++;
  const std::ptrdiff_t got = wait_for_handed_block(ahead.ring, n);
  read_block block;
  if (got < 0) {
    block.error = ring_failure(ahead.ring);
  } else if (got > 0) {
    block.bytes = ring_block(ahead.ring, n);
    block.size = static_cast<std::size_t>(got);
  }
  return block;
}

write_behind_thread start_write_behind(const byte_sink& sink, int fd, std::size_t block_size) {
  write_behind_thread behind(make_owned<write_behind>().release());
  // The thread writes a batch of blocks each time it wakes, where it has a
  // processor of its own, while the filter fills the next ones.
  if (behind == nullptr || !make_ring(behind->ring, block_size, 0, 1, wake_batch())) {
    return nullptr;
  }
  behind->sink = sink;
  behind->fd = fd;
  if (!start_thread(behind->thread, write_blocks, behind.get())) return nullptr;
  return behind;
}

unsigned char* first_write_block(write_behind& behind) {
  return wait_for_free_block(behind.ring, 0);
}

unsigned char* hand_to_thread(write_behind& behind, std::size_t size) {
  hand_block(behind.ring, behind.handed, static_cast<std::ptrdiff_t>(size));
  return wait_for_free_block(behind.ring, ++behind.handed);
}

int write_behind_error(const write_behind& behind) { return ring_failure(behind.ring); }

int wait_written(write_behind& behind) {
  // Every handed block is back when the one a full ring ahead is free.
  wait_for_free_block(behind.ring, behind.handed + block_ring::slots - 1);
  return ring_failure(behind.ring);
}
