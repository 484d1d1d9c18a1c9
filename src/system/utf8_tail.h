// Where a run of UTF-8 bytes may be cut without cutting a character, for
// a console that takes whole characters while its text comes in blocks.
#pragma once

#include <cstddef>

// Returns how many of the `size` bytes at `bytes` end on a whole UTF-8
// character: all of them, or fewer when the last one to three bytes begin
// a character that bytes still to come complete. Bytes that are no UTF-8
// at all count as whole, for the converter to deal with.
inline std::size_t whole_utf8_prefix(const unsigned char* bytes, std::size_t size) {
  std::size_t lead = size;
  std::size_t followers = 0;
  while (lead > 0 && followers < 3 && (bytes[lead - 1] & 0xC0) == 0x80) {
    --lead;
    ++followers;
  }
  if (lead == 0) return size;
  const unsigned char first = bytes[lead - 1];
  const std::size_t length = (first & 0xE0) == 0xC0   ? 2
                             : (first & 0xF0) == 0xE0 ? 3
                             : (first & 0xF8) == 0xF0 ? 4
                                                      : 1;
  return length > followers + 1 ? lead - 1 : size;
}
