// The command line `rowcap <file> <len> [<S>]`, run from top to bottom.
#pragma once

#include <cstdint>

#include "textio/text_streams.h"

// Returns the line length that the text `len` gives: leading white space
// skipped, one sign, decimal digits up to the first other byte summed in
// 32 bits that wrap, and the low 16 bits of that taken as signed. Text
// without digits gives 0.
std::int16_t to_line_limit(const char* len);

// Returns the exit status after running the command line of `argc`
// arguments in `argv`, with every message written to `console`; a
// console that failed is the caller's to judge once it is flushed.
// Without `threads`, all reading and writing stays on this thread, as
// benchmarks compare.
int run_command_line(int argc, char* const argv[], console_stream& console, bool threads = true);

// Returns the process's exit status after readying it and running its
// command line with standard output as the console; a report that could
// not be written fails the run, unless nobody was left to read it.
int run_process(int argc, char* argv[], bool threads = true);
