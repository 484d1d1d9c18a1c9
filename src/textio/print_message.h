// Console messages: texts made ready at compile time, their %s, %d and %c
// placeholders filled in when they are printed.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "textio/console.h"
#include "textio/cp866.h"

// The most placeholders one message may hold.
inline constexpr std::size_t most_placeholders = 3;

// A console text in the bytes the console gets: CP866, every line feed
// already CR LF, the placeholders cut out and their places kept.
template <std::size_t N>
struct message_text {
  char bytes[2 * N] = {};                    // the plain bytes, placeholders left out
  std::size_t size = 0;                      // how many of `bytes` are used
  std::size_t cut[most_placeholders] = {};   // where in `bytes` each placeholder's value goes
  std::size_t placeholders = 0;              // how many placeholders the text holds
};

// Returns true when `letter`, behind a %, makes a placeholder.
constexpr bool is_placeholder_letter(char letter) {
  return letter == 's' || letter == 'd' || letter == 'c';
}

// Deliberately not constexpr: reaching it stops the build.
void message_has_too_many_placeholders();

// Returns the message form of a UTF-8 text of ASCII and Russian letters.
template <std::size_t N>
consteval message_text<N> to_message(const char (&utf8)[N]) {
  const cp866_text<N> text = to_cp866(utf8);
  message_text<N> message;
  for (std::size_t at = 0; at < text.size; ++at) {
    const char c = text.bytes[at];
    if (c == '%' && at + 1 < text.size && is_placeholder_letter(text.bytes[at + 1])) {
      if (message.placeholders == most_placeholders) message_has_too_many_placeholders();
      message.cut[message.placeholders++] = message.size;
      ++at;
      continue;
    }
    if (c == '\n') message.bytes[message.size++] = '\r';
    message.bytes[message.size++] = c;
  }
  return message;
}

// One value for a placeholder of a message.
struct message_value {
  enum class kind { text, number, byte };
  kind type = kind::text;     // which of the fields below holds the value
  std::string_view text;      // for %s: bytes written in text mode
  std::int64_t number = 0;    // for %d: written in signed decimal
  unsigned char byte = 0;     // for %c: the one byte written
};

// Returns a value for a %s placeholder.
constexpr message_value text_value(std::string_view text) {
  return {message_value::kind::text, text, 0, 0};
}

// Returns a value for a %d placeholder.
constexpr message_value number_value(std::int64_t number) {
  return {message_value::kind::number, {}, number, 0};
}

// Returns a value for a %c placeholder.
constexpr message_value byte_value(unsigned char byte) {
  return {message_value::kind::byte, {}, 0, byte};
}

// Writes the plain bytes `plain` to `console` with `values` put in at the
// offsets `cut` (as many as `placeholders`), in order, composed into one
// line that the console's writer is handed once; on a terminal the
// message is shown at once.
void print_message_parts(console_stream& console, std::string_view plain, const std::size_t* cut,
                         std::size_t placeholders, std::initializer_list<message_value> values);

// The most bytes a number or a byte value takes when written.
inline constexpr std::size_t widest_short_value = 24;

// Returns true when `message` went straight into the console's buffer: a
// pipe or a file as the console, room for the whole of it, and only
// numbers and bytes as values, as for the messages of every break and
// every replacement, which a run may print millions of. Inline, so that
// the sizes of a message known at compile time become constants.
template <std::size_t N>
inline bool print_in_place(console_stream& console, const message_text<N>& message,
                           std::initializer_list<message_value> values) {
  write_buffer& out = console.out.buffer;
  if (console.shown_at_once || values.size() != message.placeholders ||
      out.capacity - out.used < message.size + most_placeholders * widest_short_value) {
    return false;
  }
  for (const message_value& value : values) {
    if (value.type == message_value::kind::text) return false;
  }
  char* to = reinterpret_cast<char*>(out.bytes + out.used);
  const char* const start = to;
  std::size_t from = 0;
  const message_value* value = values.begin();
  for (std::size_t i = 0; i < message.placeholders; ++i, ++value) {
    std::memcpy(to, message.bytes + from, message.cut[i] - from);
    to += message.cut[i] - from;
    from = message.cut[i];
    if (value->type == message_value::kind::number) {
      to = std::to_chars(to, to + widest_short_value, value->number).ptr;
    } else {
      if (value->byte == '\n') *to++ = '\r';
      *to++ = static_cast<char>(value->byte);
    }
  }
  std::memcpy(to, message.bytes + from, message.size - from);
  to += message.size - from;
  out.used += static_cast<std::size_t>(to - start);
  return true;
}

// Writes `message` to `console` with its placeholders replaced by
// `values`, in order.
template <std::size_t N>
void print_message(console_stream& console, const message_text<N>& message,
                   std::initializer_list<message_value> values = {}) {
  if (print_in_place(console, message, values)) return;
  print_message_parts(console, std::string_view(message.bytes, message.size), message.cut,
                      message.placeholders, values);
}
