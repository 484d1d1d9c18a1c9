#include "textio/text_writer.h"

#include <cerrno>
#include <cstring>

#include "system/system.h"

text_writer::~text_writer() { close_writer(*this); }

namespace {

// Returns a buffer of `capacity` bytes, empty; its bytes are null, and
// its capacity 0, when there is no memory for it.
write_buffer new_buffer(std::size_t capacity) {
  write_buffer buffer;
  buffer.own = allocate_bytes(capacity);
  buffer.bytes = buffer.own.get();
  buffer.capacity = buffer.bytes != nullptr ? capacity : 0;
  return buffer;
}

// Fails the writer with `error`, unless it failed before or `error` is 0.
void take_error(text_writer& writer, int error) {
  if (error != 0 && !writer.failed) {
    writer.failed = true;
    writer.error = error;
  }
}

// Writes the collected bytes out on this thread.
void write_now(text_writer& writer) {
  const std::size_t size = writer.buffer.used;
  writer.buffer.used = 0;
  if (writer.failed || size == 0) return;
  take_error(writer, write_destination(writer.sink, writer.file.fd, writer.buffer.bytes, size));
}

// Returns true when a thread writes the writer's full buffers from now on,
// the bytes collected so far moved into its first block.
bool start_writing_behind(text_writer& writer) {
  write_behind_thread behind =
      start_write_behind(writer.sink, writer.file.fd, writer.write_behind_block);
  if (behind == nullptr) return false;
  // Only now is the writer's own buffer given up: the thread runs.
  unsigned char* first = first_write_block(*behind);
  std::memcpy(first, writer.buffer.bytes, writer.buffer.used);
  writer.buffer.bytes = first;
  writer.buffer.capacity = writer.write_behind_block;
  writer.buffer.own.reset();
  writer.behind = std::move(behind);
  return true;
}

// Hands the collected bytes to the writing thread and takes its next free
// block as the buffer; a failure the thread has seen fails the writer.
void hand_over(text_writer& writer) {
  take_error(writer, write_behind_error(*writer.behind));
  if (!writer.failed && writer.buffer.used > 0) {
    writer.buffer.bytes = hand_to_thread(*writer.behind, writer.buffer.used);
    // The block comes free only once the thread is done with the one a
    // ring before it, so a failed write of that one is known by now:
    // taken at once, it stops the run before it fills a block that
    // would only be dropped.
    take_error(writer, write_behind_error(*writer.behind));
  }
  writer.buffer.used = 0;
}

}  // namespace

bool create_writer(text_writer& writer, const char* name, const file_identity& input,
                   const file_identity& console) {
  close_writer(writer);
  writer.failed = false;
  writer.error = 0;
  writer.refused = refusal::none;
  // The buffer first, so that a file is never emptied for a writer that
  // could not write it.
  writer.buffer = new_buffer(writer_block_size);
  if (writer.buffer.bytes == nullptr) {
    writer.error = ENOMEM;
    return false;
  }
  // Standard output, which the shell opened (and emptied where it was
  // asked to), is only looked at, and never closed.
  int fd = standard_output;
  // A standard output closed before the start would drop the text into
  // its null device.
  const bool closed = name == nullptr && closed_at_start(standard_output);
  if (name == nullptr && !closed) {
    const file_identity identity = identity_of_descriptor(standard_output);
    writer.refused = same_file(identity, input)     ? refusal::input_file
                     : same_file(identity, console) ? refusal::console_file
                                                    : refusal::none;
  }
  if (const int error = name != nullptr ? open_output_file(name, input, console, fd, writer.refused)
                        : closed                          ? EBADF
                        : writer.refused != refusal::none ? EEXIST
                                                          : 0;
      error != 0) {
    writer.buffer = write_buffer{};
    writer.error = error;
    return false;
  }
  writer.file = descriptor(fd, name != nullptr);
  return true;
}

text_writer writer_on_descriptor(int fd, std::size_t buffer_size) {
  text_writer writer;
  writer.buffer = new_buffer(buffer_size);
  writer.file = descriptor(fd, false);
  return writer;
}

text_writer writer_to(byte_sink sink, std::size_t buffer_size) {
  text_writer writer;
  open_sink_writer(writer, sink, buffer_size);
  return writer;
}

bool open_sink_writer(text_writer& writer, byte_sink sink, std::size_t buffer_size) {
  writer.buffer = new_buffer(buffer_size == 0 ? 1 : buffer_size);
  writer.sink = sink;
  return writer.buffer.bytes != nullptr;
}

void write_raw_overflow(text_writer& writer, std::string_view bytes) {
  write_buffer& buffer = writer.buffer;
  while (!bytes.empty()) {
    if (buffer.used == buffer.capacity) spill_writer(writer);
    const std::size_t room = buffer.capacity - buffer.used;
    const std::size_t size = bytes.size() < room ? bytes.size() : room;
    std::memcpy(buffer.bytes + buffer.used, bytes.data(), size);
    buffer.used += size;
    bytes.remove_prefix(size);
  }
}

void spill_writer(text_writer& writer) {
  // A thread takes over once a whole buffer has filled; its blocks hold
  // at least a buffer, as block_sizes.h has it.
  if (writer.behind == nullptr && writer.write_behind_block >= writer.buffer.used &&
      writer.buffer.used == writer.buffer.capacity && !writer.failed &&
      !start_writing_behind(writer)) {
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
    take_error(writer, wait_written(*writer.behind));
  } else {
    write_now(writer);
  }
  return !writer.failed;
}

bool close_writer(text_writer& writer) {
  if (writer.buffer.bytes == nullptr && writer.behind == nullptr && writer.file.fd < 0) {
    return !writer.failed;
  }
  if (writer.buffer.bytes != nullptr) flush_writer(writer);
  writer.behind.reset();
  take_error(writer, writer.file.close());
  writer.sink = byte_sink{};
  writer.buffer = write_buffer{};
  return !writer.failed;
}
