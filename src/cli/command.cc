#include "cli/command.h"

#include <cstdint>
#include <cstring>

command parse_command_line(int argc, const char* const argv[], bool slash_asks_for_help) {
  command parsed;
  // The option comes first and goes before anything else is looked at,
  // so that what follows it reads exactly as without it.
  if (argc >= 2 && (std::strcmp(argv[1], "--utf8") == 0 || std::strcmp(argv[1], "--width") == 0)) {
    parsed.count_characters = true;
    parsed.count_cells = argv[1][2] == 'w';
    --argc;
    ++argv;
  }
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 ||
                    (slash_asks_for_help && std::strcmp(argv[1], "/?") == 0))) {
    parsed.help_status = 0;
    return parsed;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    parsed.kind = command_kind::version;
    return parsed;
  }
  if (argc < 3) return parsed;
  parsed.kind = command_kind::run;
  parsed.input_name = argv[1];
  parsed.length_text = argv[2];
  parsed.line_limit = to_line_limit(argv[2]);
  // Only the last of exactly three arguments counts as the flag.
  parsed.keep_form_feeds = argc == 4 && (argv[3][0] == 's' || argv[3][0] == 'S');
  return parsed;
}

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
