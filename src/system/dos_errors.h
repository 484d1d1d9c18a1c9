// DOS's error codes as the program tells them: the errno that comes
// closest to each, and the program's own English text for each errno,
// since DOS has none.
#pragma once

#include <cstdint>

// Returns the errno that comes closest to DOS's error `code` (the AX of a
// call that set the carry flag); EIO for a code with no closer one.
int errno_of_dos_error(std::uint16_t code);

// Returns the English text for the errno `error` that the DOS program
// gives on standard error.
const char* dos_error_text(int error);
