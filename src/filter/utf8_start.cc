#include "filter/utf8_start.h"

namespace {

constexpr unsigned char carriage_return = '\r';
constexpr unsigned char ctrl_z = 0x1A;

// Opens a character at lead byte `c`: how many continuation bytes follow
// and the range the first of them must lie in, which keeps out overlong
// forms (E0, F0), surrogates (ED) and code points past U+10FFFF (F4).
// Marks the start broken for a byte that cannot begin a character.
void open_character(utf8_start& start, unsigned char c) {
  start.lowest = 0x80;
  start.highest = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    start.owed = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    start.owed = 2;
    if (c == 0xE0) start.lowest = 0xA0;
    if (c == 0xED) start.highest = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    start.owed = 3;
    if (c == 0xF0) start.lowest = 0x90;
    if (c == 0xF4) start.highest = 0x8F;
  } else {
    // 80h to BFh without a lead, C0h and C1h (only ever overlong), F5h
    // and above (past U+10FFFF).
    start.broken = true;
  }
}

}  // namespace

void look_at_utf8_start(utf8_start& start, const unsigned char* bytes, std::size_t size) {
  if (utf8_start_settled(start)) return;
  const std::uint32_t room = utf8_start_window - start.looked_at;
  const std::size_t take = size < room ? size : room;
  for (std::size_t i = 0; i < take; ++i) {
    const unsigned char c = bytes[i];
    if (start.owed > 0) {
      if (c == carriage_return) continue;
      if (c < start.lowest || c > start.highest) {
        // A Ctrl-Z (like any byte below 80h) ends the character early.
        start.broken = true;
        start.looked_at += static_cast<std::uint32_t>(i + 1);
        return;
      }
      start.lowest = 0x80;
      start.highest = 0xBF;
      if (--start.owed == 0 && start.long_characters < utf8_start_long_characters) {
        ++start.long_characters;
      }
    } else if (c >= 0x80) {
      open_character(start, c);
      if (start.broken) {
        start.looked_at += static_cast<std::uint32_t>(i + 1);
        return;
      }
    } else if (c == ctrl_z) {
      start.ended = true;
      start.looked_at += static_cast<std::uint32_t>(i + 1);
      return;
    }
  }
  start.looked_at += static_cast<std::uint32_t>(take);
}
