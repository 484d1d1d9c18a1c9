// Console messages: a text with %s, %d and %c placeholders filled in.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "textio/text_writer.h"

// One value for a placeholder of a message.
struct message_value {
  enum class kind { text, number, byte };
  kind type = kind::text;     // which of the fields below holds the value
  std::string_view text;      // for %s: bytes written unchanged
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

// Writes `text` to `console` in text mode, each %s, %d or %c in it
// replaced by the next of `values` in turn; on a terminal the message
// is shown at once.
void print_message(text_writer& console, std::string_view text,
                   std::initializer_list<message_value> values = {});
