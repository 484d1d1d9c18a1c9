// The one line on standard error that says why a run failed, in the form
// Unix tools use: "rowcap: NAME: CAUSE". The console report stays as it
// is; this line is for a person, and for a log of standard error.
#pragma once

#include <string_view>

#include "system/system.h"

// Where failure lines go, and what they must know of the console.
struct failure_channel {
  console_device device;           // standard error
  bool shares_terminal = false;    // the console is a terminal too, the same one as a rule
  file_identity identity;          // standard error as a file, a FIFO or a pipe: which one
  bool into_input = false;         // standard error writes into the input file, so it gets nothing
  name_form names = nullptr;       // a file or a pipe where names are not CP866: how they become CP866
};

// Returns the channel on standard error, beside a console that is a
// terminal where `console_on_terminal` says so; a standard error that
// writes into the file `input`, where that is known, is told nothing.
failure_channel failure_channel_beside(bool console_on_terminal, const file_identity& input = {});

// Writes "rowcap: `name`: `cause`" and the system's line end to the channel; on a
// terminal a control byte of the name shows in caret notation, in a file
// or a pipe the name is as the console's report shows it, and an empty
// name shows as "". A channel into the input writes nothing. When the
// console's last text on the same terminal had no line end
// (`console_line_open`), the line starts on a line of its own. A failed
// write is ignored: standard error never changes the run's status.
void print_failure_line(const failure_channel& channel, std::string_view name,
                        std::string_view cause, bool console_line_open = false);

// Writes "rowcap: `cause`" and the system's line end, for a failure of
// the whole run that no name belongs to, such as too little memory to
// start.
void print_failure_cause(const failure_channel& channel, std::string_view cause);
