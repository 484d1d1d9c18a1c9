#include "textio/text_writer.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

text_writer::text_writer(text_writer&& other) noexcept
    : fd(std::exchange(other.fd, -1)),
      owns_fd(other.owns_fd),
      sink(std::exchange(other.sink, byte_sink{})),
      buffer(std::exchange(other.buffer, nullptr)),
      storage(std::move(other.storage)),
      capacity(std::exchange(other.capacity, 0)),
      used(std::exchange(other.used, 0)),
      failed(other.failed),
      error(other.error),
      refused(other.refused),
      write_behind_block(other.write_behind_block),
      behind(std::move(other.behind)) {}

text_writer& text_writer::operator=(text_writer&& other) noexcept {
  // Written out and closed first, then made anew from `other` as the move
  // above makes it.
  if (this != &other) {
    this->~text_writer();
    new (this) text_writer(std::move(other));
  }
  return *this;
}

text_writer::~text_writer() { close_writer(*this); }

namespace {

// Returns a writer with an empty buffer of `capacity` bytes; the buffer
// is null, and the capacity 0, when there is no memory for it.
text_writer writer_with_buffer(std::size_t capacity) {
  text_writer writer;
  writer.storage = allocate_bytes(capacity);
  writer.buffer = writer.storage.get();
  writer.capacity = writer.buffer != nullptr ? capacity : 0;
  return writer;
}

// Writes the collected bytes out on this thread.
void write_now(text_writer& writer) {
  const std::size_t size = writer.used;
  writer.used = 0;
  if (writer.failed || size == 0) return;
  if (const int error = write_destination(writer.sink, writer.fd, writer.buffer, size); error != 0) {
    writer.failed = true;
    writer.error = error;
  }
}

}  // namespace

bool create_writer(text_writer& writer, const char* name, const text_reader& source,
                   const file_identity& console) {
  writer = text_writer{};
  // The buffer first, so that a file is never emptied for a writer that
  // could not write it.
  text_writer ready = writer_with_buffer(writer_block_size);
  if (ready.buffer == nullptr) {
    writer.error = ENOMEM;
    return false;
  }
  int error = 0;
  refusal why = refusal::none;
  ready.fd = open_output_file(name, source.identity, console, error, why);
  if (ready.fd < 0) {
    writer.error = error;
    writer.refused = why;
    return false;
  }
  writer = std::move(ready);
  return true;
}

text_writer writer_on_descriptor(int fd, std::size_t buffer_size) {
  text_writer writer = writer_with_buffer(buffer_size);
  writer.fd = fd;
  writer.owns_fd = false;
  return writer;
}

text_writer writer_to(byte_sink sink, std::size_t buffer_size) {
  text_writer writer = writer_with_buffer(buffer_size == 0 ? 1 : buffer_size);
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


void spill_writer(text_writer& writer) {
  // A thread takes over once a whole buffer has filled; its blocks hold
  // at least a buffer, as block_sizes.h has it.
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
  if (writer.buffer == nullptr && writer.behind == nullptr && writer.fd < 0) return !writer.failed;
  if (writer.buffer != nullptr) flush_writer(writer);
  writer.behind.reset();
  if (writer.fd >= 0 && writer.owns_fd) {
    const int error = close_file(writer.fd);
    if (error != 0 && !writer.failed) {
      writer.failed = true;
      writer.error = error;
    }
  }
  writer.fd = -1;
  writer.sink = byte_sink{};
  writer.buffer = nullptr;
  writer.storage.reset();
  writer.capacity = writer.used = 0;
  return !writer.failed;
}
