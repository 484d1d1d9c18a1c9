// Input in DOS text mode: CR bytes vanish and a Ctrl-Z ends the data.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <thread>

#include "textio/block_ring.h"
#include "textio/block_sizes.h"
#include "textio/system.h"

// What read_byte gives once the data has ended; no byte has this value.
inline constexpr int end_of_data = -1;


// A thread that reads the file's next blocks while the current one is
// filtered, so that the system's copying of them runs beside the filter.
struct read_ahead {
  block_ring ring;                    // the blocks between the thread and the reader
  std::thread thread;                 // the thread that reads them
  int fd = -1;                        // the file the thread reads
  std::uint32_t taken = 0;            // how many blocks the reader has taken
  ~read_ahead();                      // stops the thread and waits for it
};

// An input stream over a file read in blocks, or over bytes in memory.
struct text_reader {
  int fd = -1;                           // the file read from; -1 for a memory reader
  byte_block block;                      // the current block, with a 0 byte and padding behind it
  const unsigned char* next = nullptr;   // next byte of the block not yet looked at
  const unsigned char* limit = nullptr;  // end of the block's valid bytes
  const unsigned char* memory = nullptr; // a memory reader's bytes not yet made a block
  std::size_t memory_left = 0;           // how many of those there are
  std::size_t memory_block = 0;          // how many of them one block takes
  bool at_end = false;                   // the data has ended: every later read gives end_of_data
  bool failed = false;                   // a read from the file failed
  int error = 0;                         // errno of the failed open or read, for diagnosis
  refusal refused = refusal::none;       // the guard that refused the open, if one did
  file_identity identity;                // which file is read, to guard it from being written
  bool may_read_ahead = false;           // a thread may read the next blocks of a regular file (false once one could not be started)
  owned<read_ahead> ahead;               // that thread, once started
};

// Returns true when `name` is open for reading as `reader`; a missing,
// unreadable or directory name, a file whose mode grants nobody read
// permission, and the file `console` writes to (whose report would be
// read back without end) give false with `reader.error` set, and so does
// a lack of memory for the block (ENOMEM, the file not opened).
bool open_reader(text_reader& reader, const char* name, const file_identity& console = {});

// Returns a reader on the already open descriptor `fd`, which it then
// owns; its `block` is null when there is no memory for it.
text_reader attach_reader(int fd);

// Returns a reader that delivers `data`, which must outlive it, in blocks
// of `block` bytes (all of it at once when 0), as a file would come.
text_reader memory_reader(std::string_view data, std::size_t block = 0);

// Returns true when every read of the reader's file succeeded; closes it.
bool close_reader(text_reader& reader);

// Returns true when a further block is in `reader`; false at end of data.
// Once a whole block has come from a regular file that may be read ahead,
// a thread reads the next ones; when it cannot be had, this thread goes
// on reading them.
// Every block is followed by a 0 byte and more readable bytes, so that
// find_control_byte always stops at or before its end.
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
