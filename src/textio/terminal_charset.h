// How console texts reach a terminal: a terminal shows a character set of
// its own, not CP866, so each CP866 byte of a text is turned into the
// bytes of the same character there. Each system's console finds its
// table (console_device.h).
#pragma once

#include <string_view>

// The bytes of every CP866 character in one terminal character set.
struct terminal_charset {
  char bytes[256][4] = {};           // the character's bytes, for each CP866 byte
  unsigned char size[256] = {};      // how many of them there are
};

// Returns the caret form of a control byte, as cat -v shows it (^@ to ^_,
// and ^? for 127), or nothing for any other byte.
std::string_view caret_form(unsigned char byte);
