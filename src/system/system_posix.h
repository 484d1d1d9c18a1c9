// What the POSIX back end offers beyond the seam, for its own tests: the
// character set of the user's locale and the table that shows CP866 in it.
#pragma once

#include <memory>
#include <string>

#include "system/system.h"

// Returns the character set that the locale of LC_CTYPE gives terminals;
// the C and POSIX locales count as UTF-8, as current runtimes treat them.
std::string locale_charset();

// Returns the table for the character set `charset`, built with the C
// library's iconv; a character that set lacks is transliterated, or
// becomes "?". Nothing when iconv knows no such character set.
std::unique_ptr<terminal_charset> charset_table(const char* charset);
