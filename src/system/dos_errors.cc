#include "system/dos_errors.h"

#include <cerrno>

int errno_of_dos_error(std::uint16_t code) {
  switch (code) {
    case 2:   // file not found
    case 3:   // path not found
    case 15:  // invalid drive
      return ENOENT;
    case 4:   // too many open files
      return EMFILE;
    case 5:   // access denied
      return EACCES;
    case 6:   // invalid handle
      return EBADF;
    case 8:   // insufficient memory
      return ENOMEM;
    case 29:  // write fault
      return ENOSPC;
    default:
      return EIO;
  }
}

const char* dos_error_text(int error) {
  switch (error) {
    case ENOENT:
      return "No such file or directory";
    case EACCES:
      return "Permission denied";
    case EMFILE:
      return "Too many open files";
    case EBADF:
      return "Bad file descriptor";
    case ENOMEM:
      return "Not enough memory";
    case ENOSPC:
      return "No space left on device";
    case EEXIST:
      return "File exists";
    case ENODEV:
      return "No such device";
    case EISDIR:
      return "Is a directory";
    default:
      return "Input/output error";
  }
}
