#include "textio/print_message.h"

#include <charconv>

#include "textio/caret_form.h"

namespace {

// Writes plain CP866 text bytes, which need no line-end translation: as
// they are, or as the terminal's character set shows them.
void write_plain(console_stream& console, std::string_view bytes) {
  if (console.charset == nullptr) {
    write_raw_bytes(console.out, bytes);
    return;
  }
  const terminal_charset& charset = *console.charset;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    write_raw_bytes(console.out, std::string_view(charset.bytes[byte], charset.size[byte]));
  }
}

// Writes the byte of a %c: as it is, except that a terminal gets a control
// byte in caret notation, so that no byte from a file can drive it.
void write_byte_value(console_stream& console, unsigned char byte) {
  if (!console.terminal) {
    write_byte(console.out, byte);
  } else if (const std::string_view caret = caret_form(byte); !caret.empty()) {
    write_raw_bytes(console.out, caret);
  } else {
    write_plain(console, std::string_view(reinterpret_cast<const char*>(&byte), 1));
  }
}

// Writes the name `text` in the form that `console.names` gives each of
// its characters; a line feed, as every other, as CR LF.
void write_name_form(console_stream& console, std::string_view text) {
  char form[most_name_form_bytes];
  while (!text.empty()) {
    const std::size_t size = console.names(text, form);
    write_raw_bytes(console.out, size == 1 && form[0] == '\n' ? std::string_view("\r\n")
                                                               : std::string_view(form, size));
  }
}

// Writes the bytes of a %s, a file name most often: as they are, except
// that a terminal gets control bytes in caret notation, since a name may
// hold an escape sequence that would drive it, and that a file or a pipe
// gets a name in CP866 where the system holds names in other bytes.
void write_text_value(console_stream& console, std::string_view text) {
  if (console.names != nullptr) {
    write_name_form(console, text);
    return;
  }
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const std::string_view caret = console.terminal ? caret_form(byte) : std::string_view();
    if (caret.empty()) {
      write_byte(console.out, byte);
    } else {
      write_raw_bytes(console.out, caret);
    }
  }
}

// Writes one placeholder's value as its kind asks.
void write_value(console_stream& console, const message_value& value) {
  switch (value.type) {
    case message_value::kind::text:
      write_text_value(console, value.text);
      break;
    case message_value::kind::number: {
      char digits[24];
      const char* end = std::to_chars(digits, digits + sizeof digits, value.number).ptr;
      write_raw_bytes(console.out, std::string_view(digits, static_cast<std::size_t>(end - digits)));
      break;
    }
    case message_value::kind::byte:
      write_byte_value(console, value.byte);
      break;
  }
}

}  // namespace

void print_message_parts(console_stream& console, std::string_view plain, const std::size_t* cut,
                         std::size_t placeholders, std::initializer_list<message_value> values) {
  auto value = values.begin();
  std::size_t from = 0;
  for (std::size_t i = 0; i < placeholders; ++i) {
    write_plain(console, plain.substr(from, cut[i] - from));
    if (value != values.end()) write_value(console, *value++);
    from = cut[i];
  }
  write_plain(console, plain.substr(from));
  if (console.terminal) flush_writer(console.out);
}

namespace {

// The sink of a real console: its device.
int write_to_device(void* device, const unsigned char* bytes, std::size_t size) {
  return write_console(*static_cast<console_device*>(device), bytes, size);
}

}  // namespace

console_stream open_console(int fd) {
  const console_facts facts = console_facts_of(fd);
  owned<console_device> device = make_owned<console_device>();
  if (device == nullptr) return console_writing_to(text_writer{});
  *device = console_device_on(fd, facts);
  const byte_sink sink{write_to_device, device.get()};
  return console_stream{.device = std::move(device),
                        .out = writer_to(sink, console_block_size),
                        .terminal = facts.terminal,
                        .charset = facts.charset,
                        .names = facts.terminal ? nullptr : facts.names,
                        .identity = facts.identity,
                        .input = {},
                        .charset_notice = facts.charset_notice};
}

bool console_failed(const console_stream& console) {
  return console.out.failed && !reader_went_away(console.out.error);
}

namespace {

// The sink of a console that must not be written: it takes every byte
// and keeps none.
int drop_bytes(void*, const unsigned char*, std::size_t) { return 0; }

}  // namespace

void discard_console(console_stream& console) {
  console.out.buffer.used = 0;
  console.out.sink = byte_sink{drop_bytes, nullptr};
}
