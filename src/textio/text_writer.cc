#include "textio/text_writer.h"

#include <cerrno>
#include <cstring>

namespace {

// Returns a writer on `fd` with an empty buffer of `capacity` bytes; the
// buffer is null, and the capacity 0, when there is no memory for it.
text_writer writer_on(int fd, std::size_t capacity = writer_block_size) {
  text_writer writer;
  writer.fd = fd;
  writer.storage = allocate_bytes(capacity);
  writer.buffer = writer.storage.get();
  writer.capacity = writer.buffer != nullptr ? capacity : 0;
  return writer;
}

// Returns 0 when `size` bytes from `from` reached the writer's file or
// sink, or the error that stopped them.
int write_out(int fd, std::string* sink, const unsigned char* from, std::size_t size) {
  if (sink == nullptr) return write_file_bytes(fd, from, size);
  sink->append(reinterpret_cast<const char*>(from), size);
  return 0;
}

// The write-behind thread: writes every handed block out, in order, until
// the empty block that ends the stream; after a failed write it drops the
// rest, as a writer does.
void write_blocks(void* context) {
  write_behind& behind = *static_cast<write_behind*>(context);
  for (std::uint32_t n = 0;; ++n) {
    const std::ptrdiff_t size = wait_for_handed_block(behind.ring, n);
    if (size > 0 && ring_failure(behind.ring) == 0) {
      const int error = write_out(behind.fd, behind.sink, ring_block(behind.ring, n),
                                  static_cast<std::size_t>(size));
      if (error != 0) fail_ring(behind.ring, error);
    }
    return_block(behind.ring, n);
    if (size == 0) return;
  }
}

// Returns true when the write-behind thread runs, the bytes collected so
// far moved into its first block; false, the writer left as it was, when
// the thread or its ring cannot be had.
bool start_write_behind(text_writer& writer) {
  owned<write_behind> behind = make_owned<write_behind>();
  if (behind == nullptr || !make_ring(behind->ring, writer.write_behind_block, 0)) return false;
  behind->fd = writer.fd;
  behind->sink = writer.sink;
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

// Fails the writer when its write-behind thread has seen a write fail.
void take_thread_error(text_writer& writer) {
  const int error = ring_failure(writer.behind->ring);
  if (error != 0 && !writer.failed) {
    writer.failed = true;
    writer.error = error;
  }
}

// Hands the collected bytes to the write-behind thread and takes the next
// free block as the buffer; a failure the thread has seen fails the writer.
void hand_over(text_writer& writer) {
  write_behind& behind = *writer.behind;
  take_thread_error(writer);
  if (!writer.failed && writer.used > 0) {
    hand_block(behind.ring, behind.handed, static_cast<std::ptrdiff_t>(writer.used));
    writer.buffer = wait_for_free_block(behind.ring, ++behind.handed);
  }
  writer.used = 0;
}

// Waits until the write-behind thread has written every handed block;
// its failure, if any, then fails the writer.
void wait_written(text_writer& writer) {
  write_behind& behind = *writer.behind;
  // Every handed block is back when the one a full ring ahead is free.
  wait_for_free_block(behind.ring, behind.handed + block_ring::slots - 1);
  take_thread_error(writer);
}

}  // namespace

write_behind::~write_behind() {
  if (!thread.joinable()) return;
  wait_for_free_block(ring, handed);
  hand_block(ring, handed, 0);
  thread.join();
}

bool create_writer(text_writer& writer, const char* name, const text_reader& source,
                   const text_writer& console) {
  writer = text_writer{};
  // The buffer first, so that a file is never emptied for a writer that
  // could not write it.
  text_writer ready = writer_on(-1);
  if (ready.buffer == nullptr) {
    writer.error = ENOMEM;
    return false;
  }
  int error = 0;
  refusal why = refusal::none;
  ready.fd = open_output_file(name, source.identity, console.identity, error, why);
  if (ready.fd < 0) {
    writer.error = error;
    writer.refused = why;
    return false;
  }
  writer = std::move(ready);
  return true;
}

text_writer console_writer(int fd) {
  text_writer writer = writer_on(fd);
  const console_facts facts = console_facts_of(fd);
  writer.identity = facts.identity;
  if (facts.terminal) {
    writer.flush_each_message = true;
    writer.terminal = terminal_charset_for(fd);
  }
  return writer;
}

text_writer memory_writer(std::string* sink, std::size_t buffer_size) {
  text_writer writer = writer_on(-1, buffer_size == 0 ? 1 : buffer_size);
  writer.sink = sink;
  return writer;
}

void write_raw_overflow(text_writer& writer, std::string_view bytes) {
  while (!bytes.empty()) {
    if (writer.used == writer.capacity) spill_writer(writer);
    const std::size_t room = writer.capacity - writer.used;
    const std::size_t size = bytes.size() < room ? bytes.size() : room;
    std::memcpy(writer.buffer + writer.used, bytes.data(), size);
    writer.used += size;
    bytes.remove_prefix(size);
  }
}

// Writes the collected bytes out on this thread.
void write_now(text_writer& writer) {
  const std::size_t size = writer.used;
  writer.used = 0;
  if (writer.failed || size == 0) return;
  if (const int error = write_out(writer.fd, writer.sink, writer.buffer, size); error != 0) {
    writer.failed = true;
    writer.error = error;
  }
}

void spill_writer(text_writer& writer) {
  if (writer.behind == nullptr && writer.write_behind_block >= writer.used &&
      writer.used == writer.capacity && !writer.failed && !start_write_behind(writer)) {
    writer.write_behind_block = 0;  // no thread to be had: write on this one from now on
  }
  if (writer.behind != nullptr) {
    hand_over(writer);
  } else {
    write_now(writer);
  }
}

bool flush_writer(text_writer& writer) {
  if (writer.behind != nullptr) {
    hand_over(writer);
    wait_written(writer);
  } else {
    write_now(writer);
  }
  return !writer.failed;
}

bool close_writer(text_writer& writer) {
  flush_writer(writer);
  writer.behind.reset();
  if (writer.fd >= 0) {
    const int error = close_file(writer.fd);
    if (error != 0 && !writer.failed) {
      writer.failed = true;
      writer.error = error;
    }
  }
  writer.fd = -1;
  return !writer.failed;
}

bool console_failed(const text_writer& console) {
  return console.failed && !reader_went_away(console.error);
}
