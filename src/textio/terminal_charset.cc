/*
 * Builds, through iconv, a table of what each CP866 byte becomes in another character set, and
 * spells control bytes in caret form. A name from locale_charset can be handed to charset_table as
 * it stands.
 */
#include "textio/terminal_charset.h"

#include <iconv.h>
#include <langinfo.h>

std::string locale_charset() {
  const std::string codeset = nl_langinfo(CODESET);
  // What the C library reports for the C and POSIX locales.
  if (codeset == "ANSI_X3.4-1968" || codeset == "ASCII" || codeset == "US-ASCII" ||
      codeset.empty()) {
    return "UTF-8";
  }
  return codeset;
}

std::unique_ptr<terminal_charset> charset_table(const char* charset) {
  const std::string target = std::string(charset) + "//TRANSLIT";
  // iconv_open takes the target set first and the source second; a pair it does not know gives
  // null.
  const iconv_t convert = iconv_open(target.c_str(), "CP866");
  if (convert == reinterpret_cast<iconv_t>(-1)) return nullptr;
  auto table = std::make_unique<terminal_charset>();
  for (int c = 0; c < 256; ++c) {
    char in = static_cast<char>(c);
    char* from = &in;
    std::size_t from_left = 1;
    char* to = table->bytes[c];
    std::size_t to_left = sizeof table->bytes[c];
    // Resets the conversion state, so that no byte's result depends on the one before.
    iconv(convert, nullptr, nullptr, nullptr, nullptr);
    // Counts only when the byte was consumed and gave one to four bytes: for UTF-8, 0x80 gives D0
    // 90, size 2.
    const bool converted =
        iconv(convert, &from, &from_left, &to, &to_left) != static_cast<std::size_t>(-1) &&
        from_left == 0 && to_left < sizeof table->bytes[c];
    if (converted) {
      table->size[c] = static_cast<unsigned char>(sizeof table->bytes[c] - to_left);
    } else {
      table->bytes[c][0] = '?';
      table->size[c] = 1;
    }
  }
  iconv_close(convert);
  return table;
}

std::string_view caret_form(unsigned char byte) {
  static constexpr char forms[] =
      "^@^A^B^C^D^E^F^G^H^I^J^K^L^M^N^O^P^Q^R^S^T^U^V^W^X^Y^Z^[^\\^]^^^_";
  // Two characters per byte: 27 starts at offset 54, "^[".
  if (byte < 32) return std::string_view(forms + 2 * byte, 2);
  if (byte == 127) return "^?";
  return {};
}
