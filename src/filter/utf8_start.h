// Whether the start of the input is UTF-8 text: its first 64 KiB, or all
// of it when shorter, must be strict UTF-8 (no overlong form, no
// surrogate, nothing past U+10FFFF) and hold at least eight characters of
// two or more bytes, so that a short text in a single-byte code page that
// happens to be valid UTF-8 is not taken for it. A character that the
// 64 KiB edge cuts is not held against the text.
//
// The bytes are looked at as they stream, block by block, in the record
// below and nowhere else: no buffer, so that the small DOS program can
// keep the check too. The answer is the same however the data is cut
// into blocks.
#pragma once

#include <cstddef>
#include <cstdint>

// How many bytes at the start of the input are looked at.
inline constexpr std::uint32_t utf8_start_window = 64 * 1024;

// How many characters of two or more bytes make the start UTF-8 text.
inline constexpr std::uint8_t utf8_start_long_characters = 8;

// What is known so far of the start of the input.
struct utf8_start {
  std::uint32_t looked_at = 0;        // bytes of the input taken, at most utf8_start_window
  std::uint8_t owed = 0;              // continuation bytes the current character still needs
  std::uint8_t lowest = 0x80;         // least value its next continuation byte may have
  std::uint8_t highest = 0xBF;        // greatest value its next continuation byte may have
  std::uint8_t long_characters = 0;   // whole characters of two or more bytes, counted up to the floor
  bool broken = false;                // a byte broke the rules of UTF-8
  bool ended = false;                 // a Ctrl-Z ended the data inside the window
};

// Takes the next `size` bytes at `bytes` of the input as the reader has
// them in its block: CR bytes are passed over, as reading drops them (they
// still count towards the 64 KiB), and a Ctrl-Z ends the data. Bytes past
// the window, past a Ctrl-Z or after a fault are ignored, so the caller
// may hand over every block it gets, or stop once utf8_start_settled.
void look_at_utf8_start(utf8_start& start, const unsigned char* bytes, std::size_t size);

// Returns true when no later byte can change the answer: a fault was
// found, a Ctrl-Z ended the data, or the window is full.
inline bool utf8_start_settled(const utf8_start& start) {
  return start.broken || start.ended || start.looked_at == utf8_start_window;
}

// Returns true when the start of the input breaks no rule of UTF-8, however
// few characters of two or more bytes it holds (plain ASCII does not), on
// the same terms as utf8_start_is_text.
inline bool utf8_start_is_valid(const utf8_start& start) {
  // A Ctrl-Z inside a character breaks it, so no ended data holds one.
  const bool whole = start.owed == 0 || start.looked_at == utf8_start_window;
  return !start.broken && whole;
}

// Returns true when the start of the input is UTF-8 text, taking the bytes
// handed over so far as all of the input there is: a character that the
// end of the data (or a Ctrl-Z) cuts makes it no UTF-8, one that the full
// window cuts does not.
inline bool utf8_start_is_text(const utf8_start& start) {
  return utf8_start_is_valid(start) && start.long_characters >= utf8_start_long_characters;
}
