#include "system/windows_device_name.h"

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

// Returns true when `c` separates the parts of a name.
bool is_separator(char c) { return c == '\\' || c == '/'; }

// Returns the next part of `name`, up to its next separator, and takes
// both off `name`.
std::string_view next_part(std::string_view& name) {
  const std::size_t end = name.find_first_of("\\/");
  const std::string_view part = name.substr(0, end);
  name.remove_prefix(end == std::string_view::npos ? name.size() : end + 1);
  return part;
}

// Returns true when `part` is made of dots and blanks alone (., .. and
// the like, which Windows may take as the folder itself or the one above)
// or is empty (two separators in a row).
bool is_dot_part(std::string_view part) {
  return part.find_first_not_of(". ") == std::string_view::npos;
}

// Returns true when `name`, behind \\?\ or \??\, names a file, not a
// device: a drive's folder (C:\...), a share (UNC\server\share\...) or a
// volume's folder (Volume{GUID}\...), each with a name behind it, or the
// root folder of a drive (C:\). A name with a part of dots or an empty
// one is never taken for a file: where Windows tidies the name first,
// C:\..\ would climb from the drive to the devices.
bool names_a_file(std::string_view name) {
  const bool folder = !name.empty() && (name.back() == '\\' || name.back() == '/');
  if (folder) name.remove_suffix(1);
  std::size_t count = 0;
  for (std::string_view rest = name; !rest.empty() || count == 0; ++count) {
    if (is_dot_part(next_part(rest))) return false;
  }
  std::string_view first = next_part(name);
  // Global is the folder of the names of every session, which holds
  // itself, the drives and GLOBALROOT, the root of all names.
  while (same_letters(first, "GLOBAL") && count > 1) {
    first = next_part(name);
    --count;
  }
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  // C:\ alone is the drive's root folder; C: alone its volume.
  if (first.size() == 2 && letter(first[0]) && first[1] == ':') return count >= 2 || folder;
  if (same_letters(first, "UNC")) return count >= 4;
  return first.size() > 8 && same_letters(first.substr(0, 7), "VOLUME{") && first.back() == '}' &&
         count >= 2;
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

bool in_windows_device_namespace(std::string_view name) {
  if (name.size() >= 3 && is_separator(name[0]) && is_separator(name[1]) &&
      (name[2] == '.' || name[2] == '?') && (name.size() == 3 || is_separator(name[3]))) {
    // \\.\ reaches devices alone, a drive's volume (\\.\C:) included;
    // \\?\ the same names, and files on a drive, a share or a volume.
    return name[2] == '.' || !names_a_file(name.substr(name.size() == 3 ? 3 : 4));
  }
  // The system's own form of \\?\, which Windows hands on unchanged.
  return name.starts_with("\\??\\") && !names_a_file(name.substr(4));
}
