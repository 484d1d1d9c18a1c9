// The command line `rowcap [OPTIONS] <file> <len> [<S>]`, run from top to
// bottom: parsed into a command record, then run: a conversion into a
// file, a filter from standard input to standard output, or a check.
#pragma once

#include "cli/command.h"
#include "filter/line_filter.h"
#include "textio/text_streams.h"

// Why a line on standard error ends a run, for a front that says it in
// words of its own, which it looks up by this: the guards' refusals in
// the order of `refusal`, then the causes of the driver's own.
enum class run_cause : unsigned char {
  system_error,        // the system's error, as the record's `error` has it
  input_file,          // the output is the input under another name
  console_file,        // the file that standard output is written to
  no_read_permission,  // its mode grants nobody reading
  read_only,           // its mode or attribute forbids writing
  directory,           // a directory, not a file
  device,              // a device, not a file
  stream_name,         // a name holding a colon that is no drive's
  not_unicode,         // a name that is not valid Unicode
  length_is_zero,      // a line length that is 0 once taken modulo 65536
  length_has_no_digits,  // a line length with no digits
  output_folder_missing,  // an output whose folder is not there
  no_such_option,      // an argument before the file's name that starts with -- and is no option
  split_in_plain_run,  // counted bytes, and a break fell inside a UTF-8 character
  not_utf8_text,       // counted characters of a start that is no UTF-8
};

// What a line on standard error is about: its NAME.
enum class cause_subject : unsigned char {
  run,              // the whole run: the line has no name
  input,            // the input's name
  output,           // the output's name
  length,           // the line length as given
  standard_output,  // standard output, the console's device or a filter's output
  option,           // an option as given
};

// One line that a run wrote on standard error, by its parts.
struct told_cause {
  cause_subject subject = cause_subject::run;  // what it is about
  run_cause cause = run_cause::system_error;   // why
  int error = 0;                               // the system's error, for system_error
};

// The most lines a run writes on standard error: a failed read, a failed
// write, the mismatch of the text, and standard output's failure. The
// small program notes none (causes_noted), and keeps room for one only.
inline constexpr unsigned char most_told_causes = causes_noted ? 4 : 1;

// What a run came to: its exit status, and where the input was converted
// (an output made and filtered, even if its close failed), the totals
// and the line length it used, and the lines it wrote on standard error.
struct run_results {
  int status = 1;             // the exit status: 2 for a check that found changes to make
  bool converted = false;     // the filter ran; the totals and the limit are its own
  filter_totals totals;       // what the filter did
  std::int16_t line_limit = 0;  // the limit it used
  bool counted_characters = false;  // --utf8: bytes 80h to BFh took no column
  bool counted_cells = false;       // --width: characters counted the cells a screen gives them
  told_cause causes[most_told_causes];  // the lines on standard error, in their order
  unsigned char cause_count = 0;        // how many of `causes` are told
};

// What a front hears of a run as it goes, beyond its results: the page
// sets them, for its view and its readable report; empty on the others.
struct run_watchers {
  change_watch changes;              // every change the filter makes
  name_watcher names = nullptr;      // where each %s value stands in the report
};

// Returns the results of running `what`, with every message
// written to `console`; a console that failed is the caller's to judge
// once it is flushed. The input is opened before the length is looked
// at, so that a missing file's message comes first. Without `threads`,
// all reading and writing stays on this thread, as benchmarks compare.
// `watchers` hear of the run as it goes.
run_results run_command(const command& what, console_stream& console, bool threads = true,
                        const run_watchers& watchers = {});

// Returns the results of running `what` with standard output as
// the console (standard error for a filter, whose standard output is the
// text); a report that could not be written fails the run, unless
// nobody was left to read it. Without memory for the console's buffer
// only standard error hears of it.
run_results run_on_standard_output(const command& what, bool threads = true,
                                   const run_watchers& watchers = {});

// Returns the process's exit status after readying it and running its
// command line with standard output as the console.
int run_process(int argc, char* argv[], bool threads = true);
