/*
 * Closes an owned descriptor; clearing fd makes a second close do nothing.
 */
#include "textio/descriptor.h"

#include "system/system.h"

int descriptor::close() {
  const int error = fd >= 0 && owned ? close_file(fd) : 0;
  fd = -1;
  return error;
}
