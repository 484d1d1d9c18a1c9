/*
 * Looks control bytes up in a packed table of two-character forms.
 */
#include "textio/caret_form.h"

std::string_view caret_form(unsigned char byte) {
  static constexpr char forms[] =
      "^@^A^B^C^D^E^F^G^H^I^J^K^L^M^N^O^P^Q^R^S^T^U^V^W^X^Y^Z^[^\\^]^^^_";
  // Byte 27 reads offset 54, "^[".
  if (byte < 32) return std::string_view(forms + 2 * byte, 2);
  if (byte == 127) return "^?";
  return {};
}
