// Input in DOS text mode: CR bytes vanish and a Ctrl-Z ends the data.
#pragma once

#include <cstddef>

#include "textio/descriptor.h"
#include "threads/stream_threads.h"

// The system's records that a reader is opened with, by name alone: a
// reader holds none of them whole (system.h).
struct file_identity;
enum class refusal : unsigned char;

// Who looks at each block as it is delivered, before any byte of it is
// read: a function given the block's bytes as they came, CR and Ctrl-Z
// bytes included.
struct block_watch {
  void (*look)(void* context, const unsigned char* bytes, std::size_t size) =
      nullptr;              // null: nobody looks
  void* context = nullptr;  // handed to `look`
};

// How many bytes from the end of a run of plain bytes on may be read,
// that end included: a run ends inside a block or at its end mark, with
// the block's padding behind it (text_reader.cc holds the padding to
// this), so that a scan may load whole words past the run.
inline constexpr std::size_t readable_from_run_end = 16;

// What read_byte gives once the data has ended; no byte has this value.
inline constexpr int end_of_data = -1;

// An input stream over a file, read in blocks. Its
// members own what they hold, so a reader that goes away closes its file
// and stops its thread, and a move hands all of it on.
struct text_reader {
  descriptor file;                       // the file read from, which the reader owns
  block_watch watch;                     // who looks at each block delivered
  byte_block block;                      // the current block, with a 0 byte and padding behind it
  const unsigned char* next = nullptr;   // next byte of the block not yet looked at
  const unsigned char* limit = nullptr;  // end of the block's valid bytes
  bool at_end = false;                   // the data has ended: every later read gives end_of_data
  bool failed = false;                   // a read failed
  int error = 0;                         // errno of the failed open or read, for diagnosis
  refusal refused{};                     // the guard that refused the open, if one did; none at first
  bool regular = false;                  // the file is a regular one, which a read never has to wait for
  bool pipe = false;                     // the file is a pipe or a FIFO, which a thread may read ahead too
  bool may_read_ahead = false;           // a thread may read the next blocks of a regular file or a pipe (false once one could not be started)
  read_ahead_thread ahead;               // that thread, once started; stopped before the file closes
};

// Returns true when `name`, or standard input where `name` is null, is
// open for reading as `reader`, with which file it is in `identity`, to
// guard it from being written; a missing,
// unreadable or directory name, a file whose mode grants nobody read
// permission, and the file `console` writes to (whose report would be
// read back without end, and whose identity `identity` then gets) give
// false with `reader.error` set, and so does a lack of memory for the
// block (ENOMEM, the file not opened).
bool open_reader(text_reader& reader, const char* name, const file_identity& console,
                 file_identity& identity);

// Returns a reader on the already open descriptor `fd`, which it then
// owns; its `block` is null when there is no memory for it.
text_reader attach_reader(int fd);

// Lets a thread read the reader's next blocks once one read has filled a
// whole block from a regular file or a pipe.
inline void allow_read_ahead(text_reader& reader) { reader.may_read_ahead = true; }

// Returns true when every read of the reader succeeded; closes its file.
bool close_reader(text_reader& reader);

// Returns true when a further block is in `reader`; false at end of data.
// Every block is followed by a 0 byte and more readable bytes, so that
// find_control_byte always stops at or before its end. Once a whole block
// has come from a regular file that may be read ahead, a thread reads the
// next ones; when it cannot be had, this thread goes on reading them.
bool refill_reader(text_reader& reader);

// Returns the next byte of the data, CR bytes skipped, or end_of_data at
// the end of the file, at a Ctrl-Z, or after a read error.
inline int read_byte(text_reader& reader) {
  for (;;) {
    if (reader.next == reader.limit && !refill_reader(reader)) return end_of_data;
    const unsigned char c = *reader.next++;
    if (c == '\r') continue;
    if (c == 0x1A) {
      reader.at_end = true;
      reader.next = reader.limit;
      return end_of_data;
    }
    return c;
  }
}
