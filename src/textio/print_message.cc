#include "textio/print_message.h"

#include <charconv>

namespace {

// Writes every byte of `bytes` in text mode.
void write_bytes(text_writer& console, std::string_view bytes) {
  for (const char c : bytes) write_byte(console, static_cast<unsigned char>(c));
}

// Writes one placeholder's value as its kind asks.
void write_value(text_writer& console, const message_value& value) {
  switch (value.type) {
    case message_value::kind::text:
      write_bytes(console, value.text);
      break;
    case message_value::kind::number: {
      char digits[24];
      const auto end = std::to_chars(digits, digits + sizeof digits, value.number).ptr;
      write_bytes(console, std::string_view(digits, static_cast<std::size_t>(end - digits)));
      break;
    }
    case message_value::kind::byte:
      write_byte(console, value.byte);
      break;
  }
}

// Returns true when `text` holds a placeholder at `at`.
bool placeholder_at(std::string_view text, std::size_t at) {
  if (text[at] != '%' || at + 1 >= text.size()) return false;
  const char letter = text[at + 1];
  return letter == 's' || letter == 'd' || letter == 'c';
}

}  // namespace

void print_message(text_writer& console, std::string_view text,
                   std::initializer_list<message_value> values) {
  auto value = values.begin();
  std::size_t plain_from = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (!placeholder_at(text, at) || value == values.end()) continue;
    write_bytes(console, text.substr(plain_from, at - plain_from));
    write_value(console, *value++);
    ++at;
    plain_from = at + 1;
  }
  write_bytes(console, text.substr(plain_from));
  if (console.flush_each_message) flush_writer(console);
}
