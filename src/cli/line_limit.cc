#include <cstdint>

#include "cli/command.h"

namespace {

// Returns true for the bytes that may stand before the number.
bool is_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

std::int16_t to_line_limit(const char* len) {
  const auto* at = reinterpret_cast<const unsigned char*>(len);
  while (is_space(*at)) ++at;
  const bool negative = *at == '-';
  if (*at == '+' || *at == '-') ++at;
  std::uint32_t value = 0;
  for (; *at >= '0' && *at <= '9'; ++at) value = value * 10 + (*at - '0');
  if (negative) value = 0u - value;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}
