#include "textio/print_message.h"

#include <charconv>

namespace {

// Writes one placeholder's value as its kind asks.
void write_value(text_writer& console, const message_value& value) {
  switch (value.type) {
    case message_value::kind::text:
      for (const char c : value.text) write_byte(console, static_cast<unsigned char>(c));
      break;
    case message_value::kind::number: {
      char digits[24];
      const char* end = std::to_chars(digits, digits + sizeof digits, value.number).ptr;
      write_raw_bytes(console, std::string_view(digits, static_cast<std::size_t>(end - digits)));
      break;
    }
    case message_value::kind::byte:
      write_byte(console, value.byte);
      break;
  }
}

}  // namespace

void print_message_parts(text_writer& console, std::string_view plain, const std::size_t* cut,
                         std::size_t placeholders, std::initializer_list<message_value> values) {
  auto value = values.begin();
  std::size_t from = 0;
  for (std::size_t i = 0; i < placeholders; ++i) {
    write_raw_bytes(console, plain.substr(from, cut[i] - from));
    if (value != values.end()) write_value(console, *value++);
    from = cut[i];
  }
  write_raw_bytes(console, plain.substr(from));
  if (console.flush_each_message) flush_writer(console);
}
