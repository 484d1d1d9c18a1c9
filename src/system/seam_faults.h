// Failures of the system calls that a test asks for: a stand-in for the
// system inside the process, so that the back ends' own handling of a
// failure, and the mapping of the system's errors, can be run on every
// system without a preloaded library.
//
// Every call of the seam (system.h, the console's calls too) asks first
// whether this use of it is to fail. The program a user runs links
// seam_faults_none.cc, whose answer is always no; the tests link their
// own plan (tests/fault_plan.cc).
//
// On the systems whose tests run inside the process (POSIX and Windows),
// a read first asks whether a test answers it itself, so that a stream
// can be fed bytes held in memory, in reads of chosen sizes; such a read
// is no use of the system's read and never fails at the plan's wish.
#pragma once

#include <cstddef>

// The calls of the seam that can fail; console_write stays the last.
enum class seam_call {
  open_input,     // open_input_file
  open_output,    // open_output_file
  output_checks,  // open_output_file's look at the file once it is open, before a byte of it changes
  read,           // read_file_bytes
  write,          // write_file_bytes
  close,          // close_file
  thread_start,   // start_thread, on the systems that have threads
  console_write,  // write_console
};

// Returns the system's own error that this use of `call` is to fail with
// (an errno on POSIX systems, a Windows error code on Windows, a DOS
// error code on DOS; for a thread start any value but 0 refuses it), or 0
// to go on as usual. Any thread may ask.
int injected_failure(seam_call call);

// Returns true when a test answers this read of `fd` in the system's
// stead, as read_file_bytes would: at most `size` bytes put in `into`,
// their count in `got` (0 at the end), and in `error` 0 or the system's
// own error; false to read the file. Any thread may ask.
bool injected_read(int fd, unsigned char* into, std::size_t size, std::size_t& got, int& error);
