// The operating system as the streams see it: a few calls on files and on
// the process, each built once for every system the program runs on
// (system_posix.cc, system_windows.cc, system_dos.cc), chosen by the build.
// The console's own calls are in console_device.h, built in the same files.
//
// Every call that can fail returns 0, or the errno that comes closest to
// the system's own error, and hands what it made back through its last
// parameters. A test can make any call fail at a chosen use with a
// system error of its choice (seam_faults.h), which then takes the same
// way through the back end as the system's own would.
//
// All calls are made from the thread that filters, except read_file_bytes
// and write_file_bytes: a reading or a writing thread makes them too, on
// a descriptor that it alone uses while it runs.
#pragma once

#include <cstddef>
#include <cstdint>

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
// says why.
enum class refusal {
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

// Reads from `fd` into `into`: returns 0 with the count of bytes read (at
// most `size`, 0 at the end of the file) in `got`, or the errno. A
// reading thread calls it too, on the descriptor it reads.
int read_file_bytes(int fd, unsigned char* into, std::size_t size, std::size_t& got);

// Writes all `size` bytes to `fd`, waiting while a file that does not
// block is full: returns 0, or the errno of the write that stopped it. A
// writing thread calls it too, on the descriptor it writes.
int write_file_bytes(int fd, const unsigned char* from, std::size_t size);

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
