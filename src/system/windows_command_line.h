// A Windows command line split into arguments as the C runtime splits it,
// so that a program started from a batch file gets the arguments every C
// program there gets.
#pragma once

#include <cstddef>
#include <string_view>

// Returns how many arguments the command line `line` holds, the program's
// name first. When `text` is not null, writes each argument there ended
// by a NUL and points `starts` at them, with a null pointer behind the
// last; `text` must hold `line.size() + 1` bytes and `starts`
// `line.size() / 2 + 3` pointers, which is enough for any line.
//
// The program's name runs to the first blank outside double quotes, the
// quotes dropped. The other arguments follow the rules of Microsoft's C
// runtime since 2008: blanks (space, tab) outside quotes end an argument;
// 2n backslashes before a quote give n backslashes and the quote opens or
// closes quoting; 2n+1 give n backslashes and a literal quote; inside
// quotes `""` gives a literal quote and quoting goes on; backslashes
// before anything else stay as they are.
std::size_t split_command_line(std::string_view line, char* text, char** starts);
