#include "cli/command.h"

#include <cstdint>
#include <cstring>

namespace {

// An option before the file's name, and the switch of the command that
// it sets. One more option is one more row.
struct option_row {
  const char* name;      // the argument, exactly
  bool command::*sets;   // the switch it turns on
};

constexpr option_row option_rows[] = {
    {"--utf8", &command::count_characters},
    {"--width", &command::count_cells},
    {"--check", &command::check_only},
};

// Returns the row of the option `argument`, or null for none.
const option_row* option_of(const char* argument) {
  for (const option_row& row : option_rows) {
    if (std::strcmp(argument, row.name) == 0) return &row;
  }
  return nullptr;
}

}  // namespace

bool is_option(const char* argument) { return option_of(argument) != nullptr; }

command parse_command_line(int argc, const char* const argv[], bool slash_asks_for_help) {
  command parsed;
  // The options go before anything else is looked at, so that what
  // follows them reads exactly as without them.
  ++argv;
  --argc;
  bool options_ended = false;
  for (; argc > 0 && argv[0][0] == '-' && argv[0][1] == '-'; ++argv, --argc) {
    if (argv[0][2] == '\0') {
      options_ended = true;
      ++argv;
      --argc;
      break;
    }
    if (const option_row* row = option_of(argv[0]); row != nullptr) {
      parsed.*(row->sets) = true;
    } else if (std::strcmp(argv[0], "--help") == 0) {
      parsed.help_status = 0;
      return parsed;
    } else if (std::strcmp(argv[0], "--version") == 0) {
      parsed.kind = command_kind::version;
      return parsed;
    } else {
      parsed.kind = command_kind::unknown_option;
      parsed.input_name = argv[0];
      return parsed;
    }
  }
  // Cells are counted of characters.
  if (parsed.count_cells) parsed.count_characters = true;
  if (argc == 1 && !options_ended && slash_asks_for_help && std::strcmp(argv[0], "/?") == 0) {
    parsed.help_status = 0;
    return parsed;
  }
  if (argc < 2) return parsed;
  parsed.kind = command_kind::run;
  parsed.input_name = argv[0];
  parsed.filter = !options_ended && std::strcmp(argv[0], "-") == 0;
  parsed.length_text = argv[1];
  parsed.line_limit = to_line_limit(argv[1]);
  // Only the last of exactly three arguments counts as the flag.
  parsed.keep_form_feeds = argc == 3 && (argv[2][0] == 's' || argv[2][0] == 'S');
  parsed.after_file = argv + 1;
  parsed.after_file_count = argc - 1;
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
