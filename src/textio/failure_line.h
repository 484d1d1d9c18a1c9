// The one line on standard error that says why a run failed, in the form
// Unix tools use: "rowcap: NAME: CAUSE". The console report stays as it
// is; this line is for a person, and for a log of standard error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "textio/console.h"

// Writes "rowcap: `name`: `cause`" and the system's line end to the
// console's standard error; on a terminal a control byte of the name
// shows in caret notation, in a file or a pipe the name is as the
// console's report shows it, and an empty name shows as "". A standard
// error that writes into the input (`guarded_input`) gets nothing. When the
// report's last text on the same terminal had no line end
// (`report_line_open`), the line starts on a line of its own. A failed
// write is ignored: standard error never changes the run's status.
void print_failure_line(const console_stream& console, std::string_view name,
                        std::string_view cause, bool report_line_open = false);

// Writes "rowcap: `cause`" and the system's line end, for a failure of
// the whole run that no name belongs to, such as too little memory to
// start.
void print_failure_cause(const console_stream& console, std::string_view cause);

// Returns a writer whose bytes go to the console's standard error, as
// the failure line's do, collecting `buffer_size` bytes before each
// write; nothing of it reaches a standard error that writes into the
// input. Its `buffer.bytes` is null when there is no memory for it.
text_writer standard_error_writer(const console_stream& console, std::size_t buffer_size);

// Writes to `lines` (a standard_error_writer) the line of a check that
// found the input line `line_number` of the file `name` longer than
// `limit`: "NAME:LINE: line longer than LIMIT", the name shown as the
// failure line shows it, and the system's line end.
void put_long_line_finding(text_writer& lines, const console_stream& console,
                           std::string_view name, std::int64_t line_number, std::int64_t limit);

// Writes to `lines` the line of a check that found the control byte
// `byte` in the input line `line_number`: "NAME:LINE: control byte ^X",
// the byte in caret form.
void put_control_byte_finding(text_writer& lines, const console_stream& console,
                              std::string_view name, std::int64_t line_number, unsigned char byte);
