#include "textio/text_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "textio/control_scan.h"

bool open_reader(text_reader& reader, const char* name, const file_identity& console) {
  reader = text_reader{};
  // The block first: without it there is nothing to read into.
  text_reader ready = attach_reader(-1);
  if (ready.block == nullptr) {
    reader.error = ENOMEM;
    return false;
  }
  file_identity identity;
  int error = 0;
  refusal why = refusal::none;
  const int fd = open_input_file(name, identity, error, why);
  if (fd < 0) {
    reader.error = error;
    reader.refused = why;
    return false;
  }
  if (same_file(identity, console)) {
    // The console appends to this very file: the run would read its own
    // report back and never reach the end.
    close_file(fd);
    reader.error = EEXIST;
    reader.refused = refusal::console_file;
    return false;
  }
  ready.fd = fd;
  ready.identity = identity;
  reader = std::move(ready);
  return true;
}

namespace {

// Returns a block of `size` bytes and the padding behind it, the padding
// cleared so that a scan past a block's end reads defined bytes; null
// when there is no memory for it.
byte_block new_block(std::size_t size) {
  byte_block block = allocate_bytes(size + scan_padding);
  if (block != nullptr) std::memset(block.get() + size, 0, scan_padding);
  return block;
}

// Makes the `size` bytes at the start of the reader's block the bytes to
// deliver, with the end mark behind them.
void deliver_block(text_reader& reader, std::size_t size) {
  reader.block[size] = 0;
  reader.next = reader.block.get();
  reader.limit = reader.next + size;
}

// The read-ahead thread: reads block after block into the ring until the
// end of the file, a failed read, or the reader asks it to stop.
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

// Returns true when the read-ahead thread reads the rest of the reader's
// file; false, the reader left as it was, when the thread or its ring
// cannot be had.
bool start_read_ahead(text_reader& reader) {
  owned<read_ahead> ahead = make_owned<read_ahead>();
  if (ahead == nullptr || !make_ring(ahead->ring, read_ahead_block_size, scan_padding)) {
    return false;
  }
  ahead->fd = reader.fd;
  if (!start_thread(ahead->thread, read_blocks, ahead.get())) return false;
  reader.ahead = std::move(ahead);
  return true;
}

// Returns true when the read-ahead thread's next block is the reader's
// block; the block taken before it goes back to the thread.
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

}  // namespace

read_ahead::~read_ahead() {
  if (!thread.joinable()) return;
  release_ring(ring);
  thread.join();
}

text_reader attach_reader(int fd) {
  text_reader reader;
  reader.fd = fd;
  reader.block = new_block(reader_block_size);
  return reader;
}

text_reader memory_reader(std::string_view data, std::size_t block) {
  text_reader reader;
  reader.memory = reinterpret_cast<const unsigned char*>(data.data());
  reader.memory_left = data.size();
  reader.memory_block = block == 0 ? data.size() : block;
  reader.block = new_block(reader.memory_block);
  return reader;
}

bool close_reader(text_reader& reader) {
  reader.ahead.reset();
  if (reader.fd >= 0) close_file(reader.fd);
  reader.fd = -1;
  reader.at_end = true;
  reader.next = reader.limit = nullptr;
  return !reader.failed;
}

bool refill_reader(text_reader& reader) {
  if (!reader.at_end && reader.fd < 0 && reader.memory_left > 0) {
    const std::size_t size = std::min(reader.memory_left, reader.memory_block);
    std::memcpy(reader.block.get(), reader.memory, size);
    deliver_block(reader, size);
    reader.memory += size;
    reader.memory_left -= size;
    return true;
  }
  if (reader.at_end || reader.fd < 0) {
    reader.at_end = true;
    return false;
  }
  if (reader.ahead != nullptr) return refill_from_ahead(reader);
  int error = 0;
  const std::ptrdiff_t got = read_file_bytes(reader.fd, reader.block.get(), reader_block_size, error);
  if (got <= 0) {
    if (got < 0) {
      reader.failed = true;
      reader.error = error;
    }
    reader.at_end = true;
    reader.next = reader.limit = nullptr;
    return false;
  }
  deliver_block(reader, static_cast<std::size_t>(got));
  // A file that fills whole blocks is likely to fill more: from here on a
  // thread reads them while this one is filtered. Only a regular file is
  // read ahead, since a read of one never waits for a writer.
  if (reader.may_read_ahead && reader.identity.regular &&
      static_cast<std::size_t>(got) == reader_block_size && !start_read_ahead(reader)) {
    reader.may_read_ahead = false;  // no thread to be had: read on this one from now on
  }
  return true;
}
