// Output in DOS text mode: every line feed goes out as CR LF.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "textio/block_sizes.h"
#include "textio/owned_memory.h"
#include "textio/stream_threads.h"
#include "textio/system.h"
#include "textio/text_reader.h"

// Where a writer's bytes go other than its file: a function that takes
// all `size` bytes and returns 0, or the error that stopped it.
struct byte_sink {
  int (*write)(void* context, const unsigned char* bytes, std::size_t size) = nullptr;  // null: the writer's file
  void* context = nullptr;  // handed to `write`
};

// An output stream to a file, to the console, or to another sink. What it
// owns says what happens when it goes away: what it has collected is
// written out, and a file it owns is closed.
struct text_writer {
  int fd = -1;                          // the file written to; -1 for none
  bool owns_fd = true;                  // the file is closed with the writer (not so standard output)
  byte_sink sink;                       // a sink instead of the file
  unsigned char* buffer = nullptr;      // bytes collected and not yet written out
  byte_block storage;                   // the buffer, until a write-behind thread lends blocks
  std::size_t capacity = 0;             // how many bytes `buffer` holds
  std::size_t used = 0;                 // how many bytes of `buffer` are collected
  bool failed = false;                  // a write failed; every later byte is dropped
  int error = 0;                        // errno of the failed create or write, for diagnosis
  refusal refused = refusal::none;      // the guard that refused the create, if one did
  std::size_t write_behind_block = 0;   // once the buffer is full, a thread may write out blocks of this size; 0: never (also once one could not be started)
  write_behind_thread behind;           // that thread, once started

  text_writer() = default;
  text_writer(text_writer&& other) noexcept;
  text_writer& operator=(text_writer&& other) noexcept;
  ~text_writer();  // writes out what is collected and closes an owned file
};

// Returns 0 when the `size` bytes at `from` reached `sink`, or the file
// `fd` where there is no sink, or the error that stopped them.
inline int write_destination(const byte_sink& sink, int fd, const unsigned char* from,
                             std::size_t size) {
  return sink.write != nullptr ? sink.write(sink.context, from, size)
                               : write_file_bytes(fd, from, size);
}

// Returns true when `name` is created, or truncated, for writing as
// `writer`. Refuses, leaving the file as it was, a name that leads to the
// file `source` reads or to the file `console` (the console's identity)
// is, and an existing file whose mode grants nobody write permission;
// with no memory for the buffer it fails with ENOMEM before the file is
// touched.
bool create_writer(text_writer& writer, const char* name, const text_reader& source,
                   const file_identity& console);

// Returns a writer on the descriptor `fd`, which it never closes, with a
// buffer of `buffer_size` bytes; its `buffer` is null when there is no
// memory for it, and such a writer must not be written to.
text_writer writer_on_descriptor(int fd, std::size_t buffer_size = writer_block_size);

// Returns a writer into `sink`, collecting `buffer_size` bytes before
// each write; its `buffer` is null when there is no memory for it.
text_writer writer_to(byte_sink sink, std::size_t buffer_size = writer_block_size);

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
  if (writer.used == writer.capacity) spill_writer(writer);
  writer.buffer[writer.used++] = c;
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
  if (bytes.size() > writer.capacity - writer.used) {
    write_raw_overflow(writer, bytes);
    return;
  }
  std::memcpy(writer.buffer + writer.used, bytes.data(), bytes.size());
  writer.used += bytes.size();
}
