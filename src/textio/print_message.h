// Console messages: texts made ready at compile time, their %s, %d and %c
// placeholders filled in when they are printed.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "system/small_program.h"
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

// The bytes a prepared line may take at most, copied whole each time:
// its plain bytes, the widest number and its byte.
inline constexpr std::size_t prepared_line_room = 64;

// The most bytes a number takes in signed decimal: -9223372036854775808.
inline constexpr std::size_t widest_number = 20;

// A message of one number, or of a number and then one byte, made ready
// once for the lines a run may print millions of, the report of every
// break and every replacement: it keeps the whole line as last printed,
// so that the next one is one copy of its bytes into the console's
// buffer, with only the digits that changed and the byte written anew.
struct prepared_line {
  char bytes[prepared_line_room] = {};  // the line as last printed
  std::size_t size = 0;                 // how many of `bytes` the line takes
  std::size_t digits_at = 0;            // where the number's digits start
  std::size_t digits_end = 0;           // where they end
  std::size_t byte_at = 0;              // where the byte stands, when the message has one
  std::int64_t number = 0;              // the number that the digits spell
  std::string_view plain;               // the message's plain bytes, placeholders left out
  std::size_t cut[2] = {};              // where in `plain` the number's value goes, and the byte's
  std::size_t placeholders = 0;         // 1, or 2 with the byte
};

// Deliberately not constexpr: reaching it stops the build.
void message_too_long_to_prepare();

// Returns `message`, a %d and maybe a %c behind it, made ready as a line
// not yet written (its bytes are written when it is first printed, so
// that the program holds no copy of them); with the widest values it
// must fit prepared_line_room bytes.
template <std::size_t N>
consteval prepared_line prepare_line(const message_text<N>& message) {
  if (message.placeholders < 1 || message.placeholders > 2 ||
      message.size + widest_number + (message.placeholders - 1) > prepared_line_room) {
    message_too_long_to_prepare();
  }
  prepared_line line;
  line.plain = std::string_view(message.bytes, message.size);
  line.placeholders = message.placeholders;
  for (std::size_t i = 0; i < line.placeholders; ++i) line.cut[i] = message.cut[i];
  return line;
}

// Returns true when `number` is the line's number a few lines on, in its
// last digit alone, as most often from one report to the next: that
// digit is then written anew, and nothing else.
inline bool step_last_digit(prepared_line& line, std::int64_t number) {
  if constexpr (!line_steps_in_place) return false;
  if (line.size == 0 || line.number < 0 || number <= line.number || number - line.number > 9) {
    return false;
  }
  char& last = line.bytes[line.digits_end - 1];
  const int digit = last - '0' + static_cast<int>(number - line.number);
  if (digit > 9) return false;
  last = static_cast<char>('0' + digit);
  line.number = number;
  return true;
}

// Makes the line's digits spell `number`, where they spell another or
// the line is not yet written: a step up is added to the digits in
// place, carried from the last, and any other number, or one with more
// digits, is written whole.
void set_line_number(prepared_line& line, std::int64_t number);

// Writes the line as the message with `number`, and `byte` where it is
// not -1, would print it, where one copy cannot: on a terminal, with too
// little room in the buffer, or for a line feed as the byte.
void print_prepared_slowly(console_stream& console, prepared_line& line, std::int64_t number,
                           int byte);

// Writes the line with its number `number` to `console`, as
// print_message would with the number as its value.
inline void print_prepared(console_stream& console, prepared_line& line, std::int64_t number) {
  if ((number != line.number || line.size == 0) && !step_last_digit(line, number)) {
    set_line_number(line, number);
  }
  write_buffer& out = console.out.buffer;
  if (!console.shown_at_once && out.capacity - out.used >= prepared_line_room) [[likely]] {
    std::memcpy(out.bytes + out.used, line.bytes, prepared_line_room);
    out.used += line.size;
    return;
  }
  print_prepared_slowly(console, line, number, -1);
}

// Writes the line with its number `number` and its byte `byte` to
// `console`, as print_message would with them as its values.
inline void print_prepared(console_stream& console, prepared_line& line, std::int64_t number,
                           unsigned char byte) {
  if ((number != line.number || line.size == 0) && !step_last_digit(line, number)) {
    set_line_number(line, number);
  }
  write_buffer& out = console.out.buffer;
  if (!console.shown_at_once && byte != '\n' && out.capacity - out.used >= prepared_line_room)
      [[likely]] {
    line.bytes[line.byte_at] = static_cast<char>(byte);
    std::memcpy(out.bytes + out.used, line.bytes, prepared_line_room);
    out.used += line.size;
    return;
  }
  print_prepared_slowly(console, line, number, byte);
}
