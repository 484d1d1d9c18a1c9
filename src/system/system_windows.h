// What the Windows back end offers beyond the seam, for its own tests: the
// table that a console on a terminal is given, and the form of a name in
// a console that is a file or a pipe.
#pragma once

#include <cstddef>
#include <string_view>

#include "system/system.h"

// Returns the table that shows CP866 as UTF-8, which a console write then
// shows as UTF-16; it lasts as long as the process.
const terminal_charset* utf8_charset();

// Writes into `out` (most_name_form_bytes of system.h at most)
// the CP866 byte of the first character of the UTF-8 name `name`, takes
// that character off `name` and returns how many bytes it wrote. A
// character that CP866 lacks is written as <U+XXXX>, its code point in
// hex, which no Windows file name can be mistaken for, since < and > are
// in none; so is an unpaired surrogate (ED A0 80 to ED BF BF), and a byte
// that begins no UTF-8 character is U+FFFD.
std::size_t cp866_name_form(std::string_view& name, char* out);
