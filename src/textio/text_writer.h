// Output in DOS text mode: every line feed goes out as CR LF.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>
#include <utility>

#include "textio/descriptor.h"
#include "threads/stream_threads.h"

// The system's records that a writer is created with, by name alone: a
// writer holds none of them whole (system.h).
struct file_identity;
enum class refusal : unsigned char;

// The bytes a writer collects before it writes them out: in a buffer of
// its own, or in a block that its writing thread lent it. A move hands
// them on and leaves none behind.
struct write_buffer {
  unsigned char* bytes = nullptr;  // where the collected bytes are
  std::size_t capacity = 0;        // how many `bytes` holds
  std::size_t used = 0;            // how many are collected
  byte_block own;                  // the writer's own buffer, until a thread lends its blocks

  write_buffer() = default;
  write_buffer(write_buffer&& other) noexcept
      : bytes(std::exchange(other.bytes, nullptr)),
        capacity(std::exchange(other.capacity, 0)),
        used(std::exchange(other.used, 0)),
        own(std::move(other.own)) {}
  write_buffer& operator=(write_buffer&& other) noexcept {
    if (this != &other) {
      bytes = std::exchange(other.bytes, nullptr);
      capacity = std::exchange(other.capacity, 0);
      used = std::exchange(other.used, 0);
      own = std::move(other.own);
    }
    return *this;
  }
};

// An output stream to a file, to the console, or to another sink. Its
// members own what they hold, and a move hands it all on; a writer that
// goes away writes out what it has collected and closes a file it owns.
// A writer is never assigned to, since that would first have to write
// out what the old one holds: each is made where it is kept.
struct text_writer {
  descriptor file;                      // the file written to, closed with the writer where it owns it
  byte_sink sink;                       // a sink instead of the file
  write_buffer buffer;                  // bytes collected and not yet written out
  bool failed = false;                  // a write failed; every later byte is dropped
  int error = 0;                        // errno of the failed create or write, for diagnosis
  refusal refused{};                    // the guard that refused the create, if one did; none at first
  std::size_t write_behind_block = 0;   // once the buffer is full, a thread may write out blocks of this size; 0: never (also once one could not be started)
  write_behind_thread behind;           // that thread, once started

  text_writer() = default;
  text_writer(text_writer&&) noexcept = default;
  text_writer& operator=(text_writer&&) = delete;
  ~text_writer();  // writes out what is collected and closes an owned file
};

// Returns true when `name` is created, or truncated, for writing as
// `writer`, which must be new. Refuses, leaving the file as it was, a name
// that leads to the file `input` (the input's identity) or to the file
// `console` (the console's), and an existing file whose mode grants
// nobody write permission; with no memory for the buffer it fails with
// ENOMEM before the file is touched. `writer.error` and `writer.refused`
// say why.
bool create_writer(text_writer& writer, const char* name, const file_identity& input,
                   const file_identity& console);

// Lets a thread write the writer's buffers out behind it, in blocks of
// `block_size` bytes, once one buffer has filled; a block must hold at
// least a whole buffer (block_sizes.h).
inline void allow_write_behind(text_writer& writer, std::size_t block_size) {
  writer.write_behind_block = block_size;
}

// Returns a writer on the descriptor `fd`, which it never closes, with a
// buffer of `buffer_size` bytes; its `buffer.bytes` is null when there is
// no memory for it, and such a writer must not be written to.
text_writer writer_on_descriptor(int fd, std::size_t buffer_size);

// Returns a writer into `sink`, collecting `buffer_size` bytes before
// each write; its `buffer.bytes` is null when there is no memory for it.
text_writer writer_to(byte_sink sink, std::size_t buffer_size);

// Writes out what is collected, and waits until a write-behind thread
// has written everything; returns true when no write has failed.
bool flush_writer(text_writer& writer);

// Makes room in the full buffer: writes it out, or hands it to the
// write-behind thread (started on the first full buffer when allowed;
// when the thread or its ring cannot be had, the writer goes on writing
// on this thread, nothing lost).
void spill_writer(text_writer& writer);

// Flushes the writer and closes a file it owns; returns true when every
// write, the flush and the close succeeded.
bool close_writer(text_writer& writer);

// Puts one byte into the buffer as it is, writing the buffer out when full.
inline void put_raw_byte(text_writer& writer, unsigned char c) {
  write_buffer& buffer = writer.buffer;
  if (buffer.used == buffer.capacity) spill_writer(writer);
  buffer.bytes[buffer.used++] = c;
}

// Writes one byte in text mode: a line feed becomes CR LF.
inline void write_byte(text_writer& writer, unsigned char c) {
  if (c == '\n') put_raw_byte(writer, '\r');
  put_raw_byte(writer, c);
}

// Writes `bytes` that the buffer has no room for, flushing it on the way.
void write_raw_overflow(text_writer& writer, std::string_view bytes);

// Writes `bytes` as they are, in one copy where the buffer has room; the
// caller knows they are already as text mode writes them (any line feed
// in them has its CR before it).
inline void write_raw_bytes(text_writer& writer, std::string_view bytes) {
  write_buffer& buffer = writer.buffer;
  if (bytes.size() > buffer.capacity - buffer.used) {
    write_raw_overflow(writer, bytes);
    return;
  }
  std::memcpy(buffer.bytes + buffer.used, bytes.data(), bytes.size());
  buffer.used += bytes.size();
}
