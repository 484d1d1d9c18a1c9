// What the POSIX back end offers beyond the seam, for its own tests: the
// character set of the user's locale and the table that shows CP866 in it.
#pragma once

#include "system/system.h"

// Returns the character set that the locale of LC_CTYPE gives terminals;
// the C and POSIX locales count as UTF-8, as current runtimes treat them.
// The text lasts until the locale changes.
const char* locale_charset();

// Fills `table` for the character set `charset` with the C library's
// iconv: returns true, or false when iconv knows no such character set or
// has no memory for the conversion. A character that set lacks is
// transliterated, or becomes "?". Nothing is allocated here and nothing
// throws.
bool charset_table(const char* charset, terminal_charset& table);
