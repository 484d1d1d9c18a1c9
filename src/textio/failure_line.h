// The one line on standard error that says why a run failed, in the form
// Unix tools use: "rowcap: NAME: CAUSE". The console report stays as it
// is; this line is for a person, and for a log of standard error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "textio/console.h"

// Writes "rowcap: `name`: `cause`" and the system's line end to the
// console's standard error; on a terminal a control byte of the name
// shows in caret notation, in a file or a pipe the name is as the
// console's report shows it, and an empty name shows as "". A standard
// error that writes into the input (`guarded_input`) gets nothing. When the
// report's last text on the same terminal, or on standard error itself
// (a filter's report), had no line end (`report_line_open`), the line
// starts on a line of its own. A failed
// write is ignored: standard error never changes the run's status.
// Words `before` the name make it part of the cause's sentence, with no
// colon after it: "rowcap: `before``name``cause`".
void print_failure_line(const console_stream& console, std::string_view name,
                        std::string_view cause, bool report_line_open = false,
                        std::string_view before = {});

// Writes "rowcap: `cause`" and the system's line end, for a failure of
// the whole run that no name belongs to, such as too little memory to
// start.
void print_failure_cause(const console_stream& console, std::string_view cause);

// Returns a sink whose bytes go to the console's standard error, as the
// failure line's do: nothing of it reaches a standard error that writes
// into the input. For a writer of a check's lines (open_sink_writer).
byte_sink standard_error_sink(const console_stream& console);

// What a check found in a line of the input.
enum class finding : unsigned char {
  long_line,     // the line is longer than the length: "line longer than LENGTH"
  control_byte,  // a control byte is replaced: "control byte ^X"
};

// Writes to `lines` (a writer into the standard_error_sink) the line of a
// check that found `what` in the input line `line_number` of the file
// `name`:
// "NAME:LINE: line longer than LENGTH" with `value` the length, or
// "NAME:LINE: control byte ^X" with `value` the byte, in caret form; the
// name shown as the failure line shows it, and the system's line end.
void put_finding_line(text_writer& lines, const console_stream& console, std::string_view name,
                      std::int64_t line_number, finding what, std::int64_t value);

// A check's findings, where they are recorded (findings_recorded): the
// filter's thread hands each to the writer of the lines as a record of
// fixed size, and the writer's sink composes its line as it writes them
// out, on the thread that writes the writer behind where there is one.
struct finding_record {
  std::int64_t line_number = 0;     // the input line it was found in
  finding what = finding::long_line;  // what was found
  unsigned char byte = 0;           // the replaced byte, for a control byte
};

// What the sink of recorded findings makes their lines of.
struct finding_lines {
  console_devices* devices = nullptr;  // standard error, how names show there, and the input it never writes into
  std::string_view name;               // the file's name as given
  std::int64_t limit = 0;              // the line length
};

// Returns a sink that takes whole finding_records, one after another,
// and writes to standard error the line of each, as put_finding_line
// writes it; standard error that writes into the input gets nothing.
// `lines` must outlast every writer into it. A writer into it hands on
// only whole records where its buffer, and its blocks written behind,
// hold a whole number of them.
byte_sink finding_line_sink(finding_lines& lines);

// Puts the record of a finding `what` in the input line `line_number`,
// with the replaced `byte` of a control byte, into `records`, a writer
// into a finding_line_sink.
inline void put_finding(text_writer& records, std::int64_t line_number, finding what,
                        unsigned char byte) {
  finding_record record;
  record.line_number = line_number;
  record.what = what;
  record.byte = byte;
  char bytes[sizeof record];
  std::memcpy(bytes, &record, sizeof record);
  write_raw_bytes(records, std::string_view(bytes, sizeof bytes));
}
