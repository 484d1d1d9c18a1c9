// Console texts as CP866 bytes, written in the source as readable UTF-8.
#pragma once

#include <cstddef>
#include <string_view>

// A text converted to CP866 at compile time.
template <std::size_t N>
struct cp866_text {
  char bytes[N] = {};     // the CP866 bytes; never more than the UTF-8 source
  std::size_t size = 0;   // how many of them are used

  // Returns the converted bytes.
  constexpr std::string_view view() const { return {bytes, size}; }
};

// Deliberately not constexpr: reaching it during constant evaluation
// stops the build, so a character CP866 lacks can never slip into a text.
void cp866_has_no_such_character();

// Returns the CP866 byte for a Cyrillic code point of the basic range.
constexpr unsigned char cp866_cyrillic(char32_t code) {
  if (code >= U'А' && code <= U'п') return static_cast<unsigned char>(0x80 + (code - U'А'));
  if (code >= U'р' && code <= U'я') return static_cast<unsigned char>(0xE0 + (code - U'р'));
  if (code == U'Ё') return 0xF0;
  if (code == U'ё') return 0xF1;
  cp866_has_no_such_character();
  return 0;
}

// Returns the CP866 form of a UTF-8 string literal that holds ASCII and
// Russian letters only; anything else stops the build (at compile time in
// a constant expression, at link time anywhere else).
template <std::size_t N>
constexpr cp866_text<N> to_cp866(const char (&utf8)[N]) {
  cp866_text<N> text;
  for (std::size_t i = 0; i + 1 < N;) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      text.bytes[text.size++] = static_cast<char>(lead);
      i += 1;
    } else if ((lead & 0xE0) == 0xC0 && i + 2 < N) {
      const auto tail = static_cast<unsigned char>(utf8[i + 1]);
      if ((tail & 0xC0) != 0x80) cp866_has_no_such_character();
      const char32_t code = static_cast<char32_t>(((lead & 0x1F) << 6) | (tail & 0x3F));
      text.bytes[text.size++] = static_cast<char>(cp866_cyrillic(code));
      i += 2;
    } else {
      cp866_has_no_such_character();
      i += 1;
    }
  }
  return text;
}
