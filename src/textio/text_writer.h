// Output in DOS text mode: every line feed goes out as CR LF.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "textio/block_ring.h"
#include "textio/block_sizes.h"
#include "textio/terminal_charset.h"
#include "textio/text_reader.h"


// A thread that writes the collected blocks out while the next ones are
// filled, so that the system's copying of them runs beside the filter.
struct write_behind {
  block_ring ring;                  // the blocks between the writer and the thread
  std::thread thread;               // the thread that writes them out
  int fd = -1;                      // the file the thread writes to
  std::string* sink = nullptr;      // or the memory it appends to
  std::uint32_t handed = 0;         // how many blocks the writer has handed over
  ~write_behind();                  // lets the thread write what it has, and waits for it
};

// An output stream to a file, to the console, or into memory.
struct text_writer {
  int fd = -1;                          // the file written to; -1 for a memory writer
  std::string* sink = nullptr;          // where a memory writer's bytes go
  unsigned char* buffer = nullptr;      // bytes collected and not yet written out
  byte_block storage;                   // the buffer, until a write-behind thread lends blocks
  std::size_t capacity = 0;             // how many bytes `buffer` holds
  std::size_t used = 0;                 // how many bytes of `buffer` are collected
  bool failed = false;                  // a write failed; every later byte is dropped
  int error = 0;                        // errno of the failed create or write, for diagnosis
  refusal refused = refusal::none;      // the guard that refused the create, if one did
  bool flush_each_message = false;      // the console is a terminal: show each message at once
  std::unique_ptr<terminal_charset> terminal;  // on a terminal: how its character set shows CP866
  file_identity identity;               // a console that is a regular file: which one
  std::size_t write_behind_block = 0;   // once the buffer is full, a thread may write out blocks of this size; 0: never (also once one could not be started)
  owned<write_behind> behind;           // that thread, once started
};

// Returns true when `name` is created, or truncated, for writing as
// `writer`. Refuses, leaving the file as it was, a name that leads to the
// file `source` reads or to the file `console` writes to, and an existing
// file whose mode grants nobody write permission; with no memory for the
// buffer it fails with ENOMEM before the file is touched.
bool create_writer(text_writer& writer, const char* name, const text_reader& source,
                   const text_writer& console);

// Returns a writer on the console descriptor `fd`, which it never closes;
// its `buffer` is null when there is no memory for it, and such a writer
// must not be written to. On a terminal every message is shown at once, in the character set the
// terminal shows (on POSIX systems that of the user's locale, which this
// sets for LC_CTYPE).
text_writer console_writer(int fd);

// Returns a writer that appends every byte to `*sink`, collecting
// `buffer_size` bytes before each append.
text_writer memory_writer(std::string* sink, std::size_t buffer_size = writer_block_size);

// Writes out what is collected, and waits until a write-behind thread
// has written everything; returns true when no write has failed.
bool flush_writer(text_writer& writer);

// Makes room in the full buffer: writes it out, or hands it to the
// write-behind thread (started on the first full buffer when allowed;
// when the thread or its ring cannot be had, the writer goes on writing
// on this thread, nothing lost).
void spill_writer(text_writer& writer);

// Flushes and closes the writer's file; returns true when every write,
// the flush and the close succeeded.
bool close_writer(text_writer& writer);

// Returns true when a write to the console failed for a reason other
// than its reader going away.
bool console_failed(const text_writer& console);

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
