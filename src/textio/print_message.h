// Console messages: texts made ready at compile time, their %s, %d and %c
// placeholders filled in when they are printed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "textio/cp866.h"
#include "textio/text_writer.h"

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
// offsets `cut` (as many as `placeholders`), in order; on a terminal the
// message is shown at once.
void print_message_parts(text_writer& console, std::string_view plain, const std::size_t* cut,
                         std::size_t placeholders, std::initializer_list<message_value> values);

// Writes `message` to `console` with its placeholders replaced by
// `values`, in order.
template <std::size_t N>
void print_message(text_writer& console, const message_text<N>& message,
                   std::initializer_list<message_value> values = {}) {
  print_message_parts(console, std::string_view(message.bytes, message.size), message.cut,
                      message.placeholders, values);
}
