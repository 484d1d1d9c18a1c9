// What a command line `rowcap [--utf8 | --width] <file> <len> [<S>]` asks for, as a record
// that the driver runs.
#pragma once

#include <cstdint>

// What the program is asked to do.
enum class command_kind {
  help,     // print the help text
  version,  // print the version
  run,      // convert a file
};

// A command line, parsed.
struct command {
  command_kind kind = command_kind::help;  // what to do
  int help_status = 1;                     // the help's exit status: 0 when asked for, 1 for too few arguments
  const char* input_name = "";             // the file to convert, as given
  const char* length_text = "";            // the length argument as given, which its refusal names
  std::int16_t line_limit = 0;             // the length it gives; 0 when it is bad, which the run refuses once the input is open
  bool keep_form_feeds = false;            // form feeds are kept
  bool count_characters = false;           // --utf8: bytes 80h to BFh take no column
  bool count_cells = false;                // --width: characters count the cells a screen gives them
};

// Returns the line length that the text `len` gives: leading white space
// skipped, one sign, decimal digits up to the first other byte summed in
// 32 bits that wrap, and the low 16 bits of that taken as signed. Text
// without digits gives 0.
std::int16_t to_line_limit(const char* len);

// Returns true when `len` holds a digit where to_line_limit reads its
// number: after the leading white space and the one sign.
bool has_length_digits(const char* len);

// Returns the command that the `argc` arguments in `argv` (the program's
// name first) ask for. A first argument of exactly `--utf8` or `--width`
// is taken out before anything else, counting characters (and, for
// `--width`, their cells); the rest is read as follows:
// the help with status 0 for exactly `--help`, and
// for exactly `/?` too where `slash_asks_for_help` says that the system's
// programs take it so (the back end's slash_question_asks_for_help), the
// version for exactly `--version`, the help with status 1 for fewer than
// two arguments after the name, and otherwise a run of the first on the
// length the second gives, keeping form feeds when there are exactly
// three and the third starts with s or S. It looks at nothing but the
// arguments, which the record points into.
command parse_command_line(int argc, const char* const argv[], bool slash_asks_for_help);
