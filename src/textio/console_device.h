// The console as a device: standard output or standard error, what it is
// connected to, and how its bytes reach a terminal. Built with the other
// system calls, in the system's own file.
//
// The printer turns the CP866 texts into the bytes of the terminal's
// character set with `charset`; on POSIX systems that is the set of the
// user's locale, on Windows UTF-8, which write_console shows as UTF-16,
// and on DOS the screen shows CP866 itself. A console that is a file or a
// pipe gets its bytes exactly as they are, but for names on Windows,
// which are held in UTF-8 and go out in CP866 (`names`).
//
// A device is written by one thread at a time. The characters that a
// write to a terminal cut off wait in the device for its next write, so
// a console on a terminal is never handed to a writing thread.
#pragma once

#include <cstddef>
#include <string_view>

#include "textio/system.h"

struct terminal_charset;

// The most bytes that a name_form gives for one character.
inline constexpr std::size_t most_name_form_bytes = 10;

// Writes into `out` the console's bytes for the first character of
// `name`, at most most_name_form_bytes, takes that character off `name`
// and returns how many bytes it wrote. For a console that is no terminal
// where names are held in other bytes than its CP866 text.
using name_form = std::size_t (*)(std::string_view& name, char* out);

// What a console descriptor is connected to.
struct console_facts {
  bool terminal = false;                      // a terminal that a person reads
  const terminal_charset* charset = nullptr;  // on a terminal: the bytes of each CP866 character there; null: CP866 itself
  name_form names = nullptr;                  // not a terminal: how a name becomes CP866; null: its bytes as they are
  file_identity identity;                     // known where a reader gets back what is written: a file, a FIFO or a pipe
  const char* charset_notice = nullptr;       // on a terminal whose character set could not be had: what standard error is told; null for none
};

// Returns what `fd` is connected to. The character set is looked for only
// on a terminal (on POSIX systems it is the locale's, which this sets for
// LC_CTYPE); its table and its notice last as long as the process.
console_facts console_facts_of(int fd);

// The way out of a console's bytes.
struct console_device {
  int fd = -1;                    // the descriptor, which is never closed here
  bool terminal = false;          // a terminal, which is shown text
  unsigned char carried[4] = {};  // the first bytes of a character that the last write cut off
  std::size_t carried_size = 0;   // how many there are
};

// Returns the device of the console on `fd`, as `facts` tell it.
inline console_device console_device_on(int fd, const console_facts& facts) {
  console_device device;
  device.fd = fd;
  device.terminal = facts.terminal;
  return device;
}

// Writes `size` bytes to the console `device`: returns 0, or the errno.
// A file or a pipe gets them as they are. On a Windows terminal they are
// UTF-8 and shown as UTF-16; a character cut off at their end waits in
// the device for its next write.
int write_console(console_device& device, const unsigned char* bytes, std::size_t size);
