// The command line `rowcap <file> <len> [<S>]`, run from top to bottom:
// parsed into a command record, then run.
#pragma once

#include "cli/command.h"
#include "textio/text_streams.h"

// Returns the exit status after running `what`, with every message
// written to `console`; a console that failed is the caller's to judge
// once it is flushed. The input is opened before the length is looked
// at, so that a missing file's message comes first. Without `threads`,
// all reading and writing stays on this thread, as benchmarks compare.
int run_command(const command& what, console_stream& console, bool threads = true);

// Returns the exit status after running `what` with standard output as
// the console; a report that could not be written fails the run, unless
// nobody was left to read it. Without memory for the console's buffer
// only standard error hears of it.
int run_on_standard_output(const command& what, bool threads = true);

// Returns the process's exit status after readying it and running its
// command line with standard output as the console.
int run_process(int argc, char* argv[], bool threads = true);
