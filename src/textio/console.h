// The console: the report on standard output, and beside it standard
// error, which gets the line that says why a run failed. Both are made
// in one place, so that each knows what the other is, and their bytes
// are composed by one render, which shows a name's control bytes in
// caret notation on a terminal.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "textio/text_writer.h"

// The system's records of a console, by name alone (system.h): whoever
// prints to a console needs neither of them whole.
struct console_device;
struct file_identity;

// What a console holds of the system: the devices of standard output and
// standard error, and the input, which no failure line may reach. Made
// whole only for the streams' own sources (console_devices.h).
struct console_devices;

// Ends and gives back a console's devices.
struct end_console_devices {
  void operator()(console_devices* devices) const;
};

using owned_console_devices = std::unique_ptr<console_devices, end_console_devices>;

// The console of a run.
// A watcher of where each %s value, a name or any text from outside the
// program, stands among the console's bytes as written (in the forms the
// console shows it in): it hears of the value's start (`at_end` false)
// and then of its end, each as the bytes that the console's writer and
// the message's line hold and have not yet handed on, which the watcher
// adds to what it has taken. The DOS program has no room to tell one.
using name_watcher = void (*)(bool at_end, std::size_t console_collected);

struct console_stream {
  text_writer out;             // the report's bytes, on their way to standard output's device
  bool shown_at_once = false;  // the report is on a terminal: each message goes out whole at once, never through a writing thread
  owned_console_devices devices;  // null when there was no memory for them
  name_watcher watch_names = nullptr;  // hears where each %s value stands; null for none, as the program has it
};

// Returns the console whose report goes to the descriptor `fd`, which it
// never closes, with standard error beside it; its `out.buffer.bytes` is
// null when there is no memory for it, and such a console must not be
// printed to, though its failure lines can still be written. On a
// terminal every message is shown at once, in the character set the
// terminal shows.
console_stream open_console(int fd);

// Returns the device of standard output, where the report goes (a device
// on no descriptor for a console in memory), of a console that has its
// devices.
const console_device& report_device(const console_stream& console);

// Returns the input as the console knows it, which no failure line may
// reach, of a console that has its devices: the run opens its input into
// it, and until then it is no file.
file_identity& guarded_input(console_stream& console);

// Returns true when a line of standard error should go out at once, after
// the report written before it: standard error is a terminal that a
// person reads as the lines come, or the report's own descriptor or file.
bool errors_among_report(const console_stream& console);

// Returns true when standard error writes where the report does (the
// report's own descriptor or file) and neither is a terminal: a line for
// standard error may then go out through the report's own stream, in its
// place among the report's lines, without a write of its own.
bool errors_into_report(const console_stream& console);

// Returns true when a write to the console failed for a reason other
// than its reader going away.
bool console_failed(const console_stream& console);

// Drops the bytes the console holds and every later one: a console that
// writes into a file it must not touch.
void discard_console(console_stream& console);

// A line of console bytes collected on the stack, so that it is handed
// on whole, in one call, and nothing is allocated for it even when memory
// ran out; a line longer than it holds is handed on in parts.
struct console_line {
  void (*hand_on)(void* to, std::string_view bytes);  // where the collected bytes go
  void* to;                                          // what `hand_on` writes into
  char bytes[512] = {};                              // collected bytes not yet handed on
  std::size_t used = 0;                              // how many of them there are
};

// Writes the bytes of a line into the text_writer `writer`, as they are:
// a console_line's way to a writer.
void hand_to_writer(void* writer, std::string_view bytes);

// Hands on the bytes the line has collected.
void hand_on_line(console_line& line);

// Adds `bytes` to the line as they are.
void put_line_bytes(console_line& line, std::string_view bytes);

// Adds the name `name`, or any text from outside the program, to the
// line as `device` shows it: a control byte in caret notation on a
// terminal, since a name may hold an escape sequence that would drive
// it, and a control code of the C1 range, where the terminal's set has
// them, as its code point <U+009B>; in a file or a pipe each character in the form `device.names`
// gives, where the system holds names in other bytes than CP866. A line
// feed that stays one goes out as CR LF where `text_mode`.
void put_name(console_line& line, const console_device& device, std::string_view name,
              bool text_mode);
