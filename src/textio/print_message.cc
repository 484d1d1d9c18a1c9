#include "textio/print_message.h"

#include <charconv>

namespace {

// A message is put together here first, in text mode, and handed to the
// console in one copy; pointer stores into a local array are what keeps
// the millions of messages of a large file cheap.
struct staging {
  char bytes[256];      // the message's bytes so far
  char* end = bytes;    // one past the last of them
};

// Hands what is staged to the console and empties the stage.
void drain(staging& stage, text_writer& console) {
  write_raw_bytes(console, std::string_view(stage.bytes, static_cast<std::size_t>(stage.end - stage.bytes)));
  stage.end = stage.bytes;
}

// Stages one byte in text mode: a line feed becomes CR LF.
void stage_byte(staging& stage, text_writer& console, char c) {
  if (stage.end + 2 > stage.bytes + sizeof stage.bytes) drain(stage, console);
  if (c == '\n') *stage.end++ = '\r';
  *stage.end++ = c;
}

// Stages one placeholder's value as its kind asks.
void stage_value(staging& stage, text_writer& console, const message_value& value) {
  switch (value.type) {
    case message_value::kind::text:
      for (const char c : value.text) stage_byte(stage, console, c);
      break;
    case message_value::kind::number:
      if (stage.end + 24 > stage.bytes + sizeof stage.bytes) drain(stage, console);
      stage.end = std::to_chars(stage.end, stage.end + 24, value.number).ptr;
      break;
    case message_value::kind::byte:
      stage_byte(stage, console, static_cast<char>(value.byte));
      break;
  }
}

// Returns true when `letter`, behind a %, makes a placeholder.
bool is_placeholder(char letter) { return letter == 's' || letter == 'd' || letter == 'c'; }

}  // namespace

void print_message(text_writer& console, std::string_view text,
                   std::initializer_list<message_value> values) {
  staging stage;
  auto value = values.begin();
  const std::size_t size = text.size();
  for (std::size_t at = 0; at < size; ++at) {
    const char c = text[at];
    if (c == '%' && at + 1 < size && is_placeholder(text[at + 1]) && value != values.end()) {
      stage_value(stage, console, *value++);
      ++at;
    } else {
      stage_byte(stage, console, c);
    }
  }
  drain(stage, console);
  if (console.flush_each_message) flush_writer(console);
}
