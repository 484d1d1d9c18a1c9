// What a command line `rowcap [OPTIONS] <file> <len> [<S>]` asks for, as
// a record that the driver runs.
#pragma once

#include <cstdint>

// What the program is asked to do.
enum class command_kind {
  help,            // print the help text
  version,         // print the version
  run,             // convert a file, or check it
  unknown_option,  // refuse an option that the program does not have
};

// A command line, parsed.
struct command {
  command_kind kind = command_kind::help;  // what to do
  int help_status = 1;                     // the help's exit status: 0 when asked for, 1 for too few arguments
  const char* input_name = "";             // the file to convert, as given; for unknown_option the option
  const char* length_text = "";            // the length argument as given, which its refusal names
  std::int16_t line_limit = 0;             // the length it gives; 0 when it is bad, which the run refuses once the input is open
  bool keep_form_feeds = false;            // form feeds are kept
  bool count_characters = false;           // --utf8: bytes 80h to BFh take no column
  bool count_cells = false;                // --width: characters count the cells a screen gives them
  bool check_only = false;                 // --check: no file written, the status says whether the text passes
  bool filter = false;                     // the file is `-`: standard input to standard output, the report on standard error
  const char* const* after_file = nullptr; // the arguments after the file's name, which a misplaced option is looked for in
  int after_file_count = 0;                // how many there are
};

// Returns true when `argument` is exactly one of the options that stand
// before the file's name.
bool is_option(const char* argument);

// Returns the line length that the text `len` gives: leading white space
// skipped, one sign, decimal digits up to the first other byte summed in
// 32 bits that wrap, and the low 16 bits of that taken as signed. Text
// without digits gives 0.
std::int16_t to_line_limit(const char* len);

// Returns true when `len` holds a digit where to_line_limit reads its
// number: after the leading white space and the one sign.
bool has_length_digits(const char* len);

// Returns the command that the `argc` arguments in `argv` (the program's
// name first) ask for. The options come first, in any order, each taken
// out where it stands: `--utf8`, `--width` (which counts characters
// too), `--check`, and `--help` or `--version`,
// which ask for the help with status 0 or the version whatever follows;
// `--` ends them, and any other argument starting with `--` before the
// file's name is an unknown option. `/?` as the only argument asks for the
// help with status 0 where `slash_asks_for_help` says that the system's
// programs take it so (the back end's slash_question_asks_for_help).
// What is left reads as follows: the help with status 1 for fewer than
// two arguments, and otherwise a run of the first on the length the
// second gives, keeping form feeds when there are exactly three and the
// third starts with s or S. A first of `-`, not after `--`, makes the run
// a filter. It looks at nothing but the arguments, which the record
// points into.
command parse_command_line(int argc, const char* const argv[], bool slash_asks_for_help);
