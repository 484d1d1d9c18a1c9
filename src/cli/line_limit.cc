#include <cstdint>

#include "cli/command.h"

namespace {

// Returns true for the bytes that may stand before the number.
bool is_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Returns where the digits of `len` start: past the white space and the sign.
const unsigned char* number_start(const char* len) {
  const auto* at = reinterpret_cast<const unsigned char*>(len);
  while (is_space(*at)) ++at;
  if (*at == '+' || *at == '-') ++at;
  return at;
}

}  // namespace

bool has_length_digits(const char* len) {
  const unsigned char first = *number_start(len);
  return first >= '0' && first <= '9';
}

std::int16_t to_line_limit(const char* len) {
  const auto* at = number_start(len);
  const bool negative = at > reinterpret_cast<const unsigned char*>(len) && at[-1] == '-';
  std::uint32_t value = 0;
  for (; *at >= '0' && *at <= '9'; ++at) value = value * 10 + (*at - '0');
  if (negative) value = 0u - value;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}
