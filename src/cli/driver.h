// The command line `rowcap [OPTIONS] <file> <len> [<S>]`, run from top to
// bottom: parsed into a command record, then run: a conversion into a
// file, a filter from standard input to standard output, or a check.
#pragma once

#include "cli/command.h"
#include "filter/line_filter.h"
#include "textio/text_streams.h"

// What a run came to: its exit status, and where the input was converted
// (an output made and filtered, even if its close failed), the totals
// and the line length it used.
// Where the text and the way of counting did not match, as the line that
// ends the run on standard error says.
enum class text_mismatch : unsigned char {
  none,
  split_in_plain_run,  // counted bytes, and a break fell inside a UTF-8 character
  not_utf8_text,       // counted characters of a start that is no UTF-8
};

struct run_results {
  int status = 1;             // the exit status: 2 for a check that found changes to make
  bool converted = false;     // the filter ran; the totals and the limit are its own
  filter_totals totals;       // what the filter did
  std::int16_t line_limit = 0;  // the limit it used
  bool counted_characters = false;  // --utf8: bytes 80h to BFh took no column
  text_mismatch mismatch = text_mismatch::none;
};

// Returns the results of running `what`, with every message
// written to `console`; a console that failed is the caller's to judge
// once it is flushed. The input is opened before the length is looked
// at, so that a missing file's message comes first. Without `threads`,
// all reading and writing stays on this thread, as benchmarks compare.
run_results run_command(const command& what, console_stream& console, bool threads = true);

// Returns the results of running `what` with standard output as
// the console (standard error for a filter, whose standard output is the
// text); a report that could not be written fails the run, unless
// nobody was left to read it. Without memory for the console's buffer
// only standard error hears of it.
run_results run_on_standard_output(const command& what, bool threads = true);

// Returns the process's exit status after readying it and running its
// command line with standard output as the console.
int run_process(int argc, char* argv[], bool threads = true);
