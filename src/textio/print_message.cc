#include "textio/print_message.h"

#include <charconv>

namespace {

// Writes plain CP866 text bytes, which need no line-end translation: as
// they are, or as the terminal's character set shows them.
void write_plain(text_writer& console, std::string_view bytes) {
  if (console.terminal == nullptr) {
    write_raw_bytes(console, bytes);
    return;
  }
  const terminal_charset& charset = *console.terminal;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    write_raw_bytes(console, std::string_view(charset.bytes[byte], charset.size[byte]));
  }
}

// Writes the byte of a %c: as it is, except that a terminal gets a control
// byte in caret notation, so that no byte from a file can drive it.
void write_byte_value(text_writer& console, unsigned char byte) {
  if (console.terminal == nullptr) {
    write_byte(console, byte);
  } else if (const std::string_view caret = caret_form(byte); !caret.empty()) {
    write_raw_bytes(console, caret);
  } else {
    write_plain(console, std::string_view(reinterpret_cast<const char*>(&byte), 1));
  }
}

// Writes the bytes of a %s, a file name most often: as they are, except
// that a terminal gets control bytes in caret notation, since a name may
// hold an escape sequence that would drive it.
void write_text_value(text_writer& console, std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const std::string_view caret = console.terminal != nullptr ? caret_form(byte) : std::string_view();
    if (caret.empty()) {
      write_byte(console, byte);
    } else {
      write_raw_bytes(console, caret);
    }
  }
}

// Writes one placeholder's value as its kind asks.
void write_value(text_writer& console, const message_value& value) {
  switch (value.type) {
    case message_value::kind::text:
      write_text_value(console, value.text);
      break;
    case message_value::kind::number: {
      char digits[24];
      const char* end = std::to_chars(digits, digits + sizeof digits, value.number).ptr;
      write_raw_bytes(console, std::string_view(digits, static_cast<std::size_t>(end - digits)));
      break;
    }
    case message_value::kind::byte:
      write_byte_value(console, value.byte);
      break;
  }
}

}  // namespace

void print_message_parts(text_writer& console, std::string_view plain, const std::size_t* cut,
                         std::size_t placeholders, std::initializer_list<message_value> values) {
  auto value = values.begin();
  std::size_t from = 0;
  for (std::size_t i = 0; i < placeholders; ++i) {
    write_plain(console, plain.substr(from, cut[i] - from));
    if (value != values.end()) write_value(console, *value++);
    from = cut[i];
  }
  write_plain(console, plain.substr(from));
  if (console.flush_each_message) flush_writer(console);
}
