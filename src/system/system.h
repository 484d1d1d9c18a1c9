// The operating system as the streams see it: a few calls on files and on
// the process, each built once for every system the program runs on
// (system_posix.cc, system_windows.cc, system_dos.cc, system_browser.cc),
// chosen by the build. It is the front door of the system's folder, and
// hands on the sizes of the blocks that the streams read and write, which
// the smallest system's memory bounds (block_sizes.h), and what the small
// DOS program leaves out to fit (small_program.h).
// The console's own calls, at the end, are built in the same files.
//
// Every call that can fail returns 0, or the errno that comes closest to
// the system's own error, and hands what it made back through its last
// parameters. A test can make any call fail at a chosen use with a
// system error of its choice (seam_faults.h), which then takes the same
// way through the back end as the system's own would.
//
// All calls are made from the thread that filters, except read_file_bytes,
// wait_for_bytes and write_file_bytes: a reading or a writing thread
// makes them too, on a descriptor that it alone uses while it runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "system/block_sizes.h"
#include "system/small_program.h"

// The descriptor of standard output, where the console report goes.
inline constexpr int standard_output = 1;

// The descriptor of standard error, where the cause of a failure goes.
inline constexpr int standard_error = 2;

// Which file an open descriptor reaches, so that two names of one file,
// or a file that is also the console, are known as the same.
struct file_identity {
  bool known = false;             // the fields below were read from an open file
  bool device_known = true;       // `device` was read too, not only the file's number
  std::uint64_t device = 0;       // the device or volume that holds the file
  std::uint64_t index = 0;        // the file's number on that device, its low 64 bits
  std::uint64_t index_high = 0;   // and its high 64 bits, where numbers are that long
  bool regular = false;           // a regular file, which a read never has to wait for
  bool pipe = false;              // a pipe or a FIFO, whose reads wait for its writer
};

// Returns true when both identities are known and name the same file: the
// same number on the same device, or the same number alone where a
// system could tell one handle's number but not its device.
inline bool same_file(const file_identity& a, const file_identity& b) {
  return a.known && b.known && a.index == b.index && a.index_high == b.index_high &&
         (!a.device_known || !b.device_known || a.device == b.device);
}

// Which of the program's own guards refused a file that the system itself
// would have opened; `none` when the system refused it, and its errno
// says why. A stream that only holds one declares it by name with the
// same base; `none` comes first, so that such a field starts as none.
enum class refusal : unsigned char {
  none,
  input_file,          // the output is the input under another name
  console_file,        // the file that standard output is written to
  no_read_permission,  // its mode grants nobody reading, which root would ignore
  read_only,           // its mode or attribute forbids writing, which root would ignore
  directory,           // a directory, not a file
  device,              // a device, not a file
  stream_name,         // a name holding a colon that is no drive's
  not_unicode,         // a name that is not valid Unicode, which opens no file by its own name
};
static_assert(refusal{} == refusal::none, "a refusal held by its declaration alone starts as none");

// Opens `name` for reading: returns 0 with the descriptor in `fd` and the
// file's identity in `identity`, or the errno. A missing or unreadable
// name, a directory, and a file whose mode grants nobody read permission
// (even to a user the system lets read anything) are refused. POSIX
// systems read devices and FIFOs as files. On Windows a name whose last
// part is a device's name, or a name in the system's namespace of devices
// (\\.\ and \\?\GLOBALROOT among them), is refused by that name, before
// anything is opened, and so is a name that is not valid Unicode (an unpaired
// surrogate in the command line); a device that a name cannot show is
// refused once opened, before a byte is read. A refusal of the program's
// own is named in `why`.
int open_input_file(const char* name, int& fd, file_identity& identity, refusal& why);

// Opens `name` for writing, created when missing and emptied when it
// existed: returns 0 with the descriptor in `fd`, or the errno. Refuses,
// leaving the file as it was, a name that leads to the file `input` or to
// the file `console`, and an existing file whose mode grants nobody write
// permission. On Windows it also refuses, before anything is opened, a
// device's name and a name that is not valid Unicode, as for the input,
// and a name holding a colon that is no drive's (EINVAL), which would
// write a hidden stream of another file; a device that a name cannot
// show is refused once opened (ENODEV). A file that this call created and
// then refused is removed again. A refusal of the program's own is named
// in `why`.
int open_output_file(const char* name, const file_identity& input, const file_identity& console,
                     int& fd, refusal& why);

// The descriptor of standard input, which a filter reads.
inline constexpr int standard_input = 0;

// Returns the identity of the file open on `fd`, such as a standard
// stream that the shell opened, where it gives a reader back what is
// written to it and the system can tell which it is: a file on POSIX
// systems and Windows, and on POSIX systems a FIFO, a pipe or a block
// device too. Unknown for a terminal, which shows what is written and
// reads other bytes, and on DOS, which cannot name the file behind a
// handle.
file_identity identity_of_descriptor(int fd);

// Reads from `fd` into `into`: returns 0 with the count of bytes read (at
// most `size`, 0 at the end of the file) in `got`, or the errno. A
// reading thread calls it too, on the descriptor it reads.
int read_file_bytes(int fd, unsigned char* into, std::size_t size, std::size_t& got);

// Writes all `size` bytes to `fd`, waiting while a file that does not
// block is full: returns 0, or the errno of the write that stopped it. A
// writing thread calls it too, on the descriptor it writes.
int write_file_bytes(int fd, const unsigned char* from, std::size_t size);

// Waits until a read of `fd` would not wait: bytes are there, the end
// of the data or an error has come, or `milliseconds` have passed (no
// limit where `milliseconds` is negative). Returns
// 0 when a read would not wait, or ETIMEDOUT when the time passed first,
// so that a reading thread can ask between waits whether its reader still
// wants bytes; where the system cannot tell, 0 at once, and the read then
// waits as it always did. A reading thread calls it too, on the
// descriptor it reads.
int wait_for_bytes(int fd, int milliseconds);

// Lets the pipe or FIFO on `fd`, where it is one and the system lets its
// size be set, hold `wanted` bytes, or the most that an ordinary user's
// pipe may hold where that is less, so that the programs on either side of
// it wait for each other less often. A pipe that holds as many already, a
// size the system refuses, and any other file keep what they had: nothing
// fails, and the data is the same either way.
void widen_pipe(int fd, std::size_t wanted);

// Closes `fd`: returns 0, or the errno the close reported.
int close_file(int fd);

// Returns the system's text for the errno `error`, untranslated whatever
// the locale, as the program's own causes are English, and without asking
// for memory, so that even a lack of it can be told.
const char* error_text(int error);

// Returns the line end of a line on standard error: the one this system's
// own tools end their lines with.
const char* error_line_end();

// Returns true where the system's programs take `/?` as their only
// argument as a request for their help: DOS and Windows.
bool slash_question_asks_for_help();

// Returns true when `error`, from a console write, means only that its
// reader went away (a closed pipe), which is no failure of the run.
bool reader_went_away(int error);

// Returns how many processors the process may run on, at least 1: those
// its affinity allows where the system tells them (as `taskset` sets
// them), else those the machine has online; 1 where there are no threads.
int usable_processors();

// Makes `argv` the command-line arguments of `main` as the system holds
// them, the program's name first and a null pointer last, each in the
// encoding that file names are opened in, with their count in `argc`:
// returns 0, or ENOMEM when there is no memory for them, `argc` and
// `argv` then left as they were. They last as long as the process.
int program_arguments(int& argc, char**& argv);

// Readies the process before anything is opened: the standard
// descriptors are kept from being taken by a file, and neither a console
// that goes away nor a file-size limit ends the process: the write fails
// instead and is reported.
void prepare_process();

// Returns true when the standard descriptor `fd` (0, 1 or 2) was closed
// as the process started, so that prepare_process gave it the null
// device: a filter then has no stream to read or write, where a console
// merely has no reader.
bool closed_at_start(int fd);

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
//
// How console texts reach a terminal: a terminal shows a character set of
// its own, not CP866, so each CP866 byte of a text is turned into the
// bytes of the same character there.
struct terminal_charset {
  char bytes[256][4] = {};       // the character's bytes, for each CP866 byte
  unsigned char size[256] = {};  // how many of them there are
};

// The most bytes that a name_form gives for one character.
inline constexpr std::size_t most_name_form_bytes = 10;

// Writes into `out` the console's bytes for the first character of
// `name`, at most most_name_form_bytes, takes that character off `name`
// and returns how many bytes it wrote. For a console that is no terminal
// where names are held in other bytes than its CP866 text.
using name_form = std::size_t (*)(std::string_view& name, char* out);

// Where a terminal's character set makes control codes of the C1 range
// (80h to 9Fh in an 8-bit set, U+0080 to U+009F in UTF-8), of which 9Bh
// starts an escape sequence, so that a name must not bring them raw.
enum class c1_controls : unsigned char {
  none,   // no such codes: CP866 letters on DOS and Windows consoles, KOI8-R box drawing
  bytes,  // the bytes 80h to 9Fh themselves (ISO-8859-*)
  utf8,   // the characters U+0080 to U+009F, C2h 80h to C2h 9Fh (UTF-8)
};

// A console descriptor, standard output or standard error: what it is
// connected to, and the way out of its bytes.
struct console_device {
  int fd = -1;                                // the descriptor, which is never closed here; -1: none, a console in memory
  bool terminal = false;                      // a terminal that a person reads
  c1_controls c1 = c1_controls::none;         // on a terminal: the control codes of the C1 range that its set has
  const terminal_charset* charset = nullptr;  // on a terminal shown the texts: the bytes of each CP866 character there; null: CP866 itself
  name_form names = nullptr;                  // not a terminal: how a name becomes CP866; null: its bytes as they are
  file_identity identity;                     // known where a reader gets back what is written: a file, a FIFO or a pipe
  const char* charset_notice = nullptr;       // on a terminal whose character set could not be had: what standard error is told; null for none
  unsigned char carried[4] = {};              // the first bytes of a character that the last write cut off
  std::size_t carried_size = 0;               // how many there are
};

// Returns the device of the console on `fd`. Where `shows_texts`, the
// report's texts go there, and on a terminal its character set is looked
// for (on POSIX systems it is the locale's, which this sets for
// LC_CTYPE); its table and its notice last as long as the process.
// Standard error, which gets no text but the failure line's, does without.
console_device console_device_on(int fd, bool shows_texts);

// Writes `size` bytes to the console `device`: returns 0, or the errno.
// A file or a pipe gets them as they are. On a Windows terminal they are
// UTF-8 and shown as UTF-16; a character cut off at their end waits in
// the device for its next write.
int write_console(console_device& device, const unsigned char* bytes, std::size_t size);
