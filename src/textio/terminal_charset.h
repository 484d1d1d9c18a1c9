// How console texts reach a terminal: a terminal shows the character set
// of the user's locale, not CP866, so each CP866 byte of a text is turned
// into the bytes of the same character there.
#pragma once

#include <memory>
#include <string>
#include <string_view>

// The bytes of every CP866 character in one terminal character set.
struct terminal_charset {
  char bytes[256][4] = {};           // the character's bytes, for each CP866 byte
  unsigned char size[256] = {};      // how many of them there are
};

// On POSIX systems, where terminals show the character set of the
// user's locale:

// Returns the character set that the locale of LC_CTYPE gives terminals;
// the C and POSIX locales count as UTF-8, as current runtimes treat them.
std::string locale_charset();

// Returns the table for the character set `charset`, built with the C
// library's iconv; a character that set lacks is transliterated, or
// becomes "?". Nothing when iconv knows no such character set.
std::unique_ptr<terminal_charset> charset_table(const char* charset);

// Returns the caret form of a control byte, as cat -v shows it (^@ to ^_,
// and ^? for 127), or nothing for any other byte.
std::string_view caret_form(unsigned char byte);
