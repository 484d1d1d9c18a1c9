#include "system/dos_errors.h"

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(DosErrors, EveryCodeBecomesItsErrnoAndEnglishText) {
  struct dos_case {
    int code;          // DOS's error code, AX after a failed int 21h
    int error;         // the errno it is told as
    const char* text;  // on standard error
  };
  const dos_case cases[] = {
      {2, ENOENT, "No such file or directory"},   // file not found
      {3, ENOENT, "No such file or directory"},   // path not found
      {15, ENOENT, "No such file or directory"},  // invalid drive
      {4, EMFILE, "Too many open files"},
      {5, EACCES, "Permission denied"},
      {6, EBADF, "Bad file descriptor"},
      {8, ENOMEM, "Not enough memory"},
      {29, ENOSPC, "No space left on device"},    // write fault
      {1, EIO, "Input/output error"},             // invalid function
      {21, EIO, "Input/output error"},            // drive not ready
      {31, EIO, "Input/output error"},            // general failure
  };
  for (const dos_case& c : cases) {
    EXPECT_EQ(errno_of_dos_error(static_cast<std::uint16_t>(c.code)), c.error) << c.code;
    EXPECT_EQ(std::string(dos_error_text(c.error)), c.text) << c.code;
  }
  // Refusals of the program's own have texts too.
  EXPECT_EQ(std::string(dos_error_text(EEXIST)), "File exists");
  EXPECT_EQ(std::string(dos_error_text(ENODEV)), "No such device");
  EXPECT_EQ(std::string(dos_error_text(EISDIR)), "Is a directory");
}

}  // namespace
