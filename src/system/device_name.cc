#include "system/device_name.h"

#include <array>

namespace {

// Returns `c` in upper case, for ASCII letters.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Returns true when `stem` is `word` in any case.
bool same_letters(std::string_view stem, std::string_view word) {
  if (stem.size() != word.size()) return false;
  for (std::size_t i = 0; i < stem.size(); ++i) {
    if (upper(stem[i]) != word[i]) return false;
  }
  return true;
}

// Returns true when `digit` is a port's number: 0 to 9, or the UTF-8 of
// one of the superscript digits that Windows takes as well.
bool is_port_digit(std::string_view digit) {
  return (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') || digit == "\u00B9" ||
         digit == "\u00B2" || digit == "\u00B3";
}

}  // namespace

bool is_windows_device_name(std::string_view name) {
  // The last part of the name: behind the last separator, or behind the
  // drive of a name such as C:NUL.
  const std::size_t separator = name.find_last_of("\\/");
  if (separator != std::string_view::npos) {
    name.remove_prefix(separator + 1);
  } else if (name.size() >= 2 && name[1] == ':') {
    name.remove_prefix(2);
  }
  // Windows drops dots and blanks at the end of a part, then takes its
  // stem up to the first dot or colon, without the blanks behind it.
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
  std::string_view stem = name.substr(0, name.find_first_of(".:"));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);

  static constexpr std::array<std::string_view, 6> words = {"CON", "PRN",    "AUX",
                                                            "NUL", "CONIN$", "CONOUT$"};
  for (const std::string_view word : words) {
    if (same_letters(stem, word)) return true;
  }
  return stem.size() >= 4 && (same_letters(stem.substr(0, 3), "COM") ||
                              same_letters(stem.substr(0, 3), "LPT")) &&
         is_port_digit(stem.substr(3));
}
