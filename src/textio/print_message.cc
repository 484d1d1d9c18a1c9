#include "textio/print_message.h"

#include <charconv>
#include <cstring>

#include "system/system.h"
#include "textio/caret_form.h"
#include "textio/console_devices.h"

namespace {

// Tells the watcher, if there is one, that a %s value of `line`, bound
// for `console`, starts or ends here.
void tell_name(const console_stream& console, const console_line& line, bool at_end) {
  if constexpr (names_watchable) {
    if (console.watch_names != nullptr) [[unlikely]] {
      console.watch_names(at_end, console.out.buffer.used + line.used);
    }
  }
}

// Adds plain CP866 text bytes, which need no line-end translation: as
// they are, or as the terminal's character set shows them.
void put_plain(console_line& line, const console_device& device, std::string_view bytes) {
  if (device.charset == nullptr) {
    put_line_bytes(line, bytes);
    return;
  }
  const terminal_charset& charset = *device.charset;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    put_line_bytes(line, std::string_view(charset.bytes[byte], charset.size[byte]));
  }
}

// Adds the byte of a %c, a byte of the input: as it is, a line feed as
// CR LF, except that a terminal gets a control byte in caret notation, so
// that no byte from a file can drive it, and any other in its own
// character set.
void put_byte_value(console_line& line, const console_device& device, unsigned char byte) {
  const char c = static_cast<char>(byte);
  if (!device.terminal) {
    put_line_bytes(line, byte == '\n' ? std::string_view("\r\n") : std::string_view(&c, 1));
  } else if (const std::string_view caret = caret_form(byte); !caret.empty()) {
    put_line_bytes(line, caret);
  } else {
    put_plain(line, device, std::string_view(&c, 1));
  }
}

// Adds one placeholder's value as its kind asks; a %s, a file name most
// often, as the console shows names.
void put_value(const console_stream& console, console_line& line, const console_device& device,
               const message_value& value) {
  switch (value.type) {
    case message_value::kind::text:
      tell_name(console, line, false);
      put_name(line, device, value.text, true);
      tell_name(console, line, true);
      break;
    case message_value::kind::number: {
      char digits[widest_short_value];
      const char* end = std::to_chars(digits, digits + sizeof digits, value.number).ptr;
      put_line_bytes(line, std::string_view(digits, static_cast<std::size_t>(end - digits)));
      break;
    }
    case message_value::kind::byte:
      put_byte_value(line, device, value.byte);
      break;
  }
}

// Writes the line's bytes anew for `number`, its byte left as it was.
void render_prepared_line(prepared_line& line, std::int64_t number) {
  const std::string_view plain = line.plain;
  char* to = line.bytes;
  const std::size_t number_cut = line.cut[0];
  std::memcpy(to, plain.data(), number_cut);
  to += number_cut;
  line.digits_at = static_cast<std::size_t>(to - line.bytes);
  to = std::to_chars(to, to + widest_number, number).ptr;
  line.digits_end = static_cast<std::size_t>(to - line.bytes);
  std::size_t from = number_cut;
  if (line.placeholders == 2) {
    const std::size_t byte_cut = line.cut[1];
    const char byte = line.size != 0 ? line.bytes[line.byte_at] : ' ';
    std::memcpy(to, plain.data() + from, byte_cut - from);
    to += byte_cut - from;
    from = byte_cut;
    line.byte_at = static_cast<std::size_t>(to - line.bytes);
    *to++ = byte;
  }
  std::memcpy(to, plain.data() + from, plain.size() - from);
  to += plain.size() - from;
  line.size = static_cast<std::size_t>(to - line.bytes);
  line.number = number;
}

}  // namespace

void print_message_parts(console_stream& console, std::string_view plain, const std::size_t* cut,
                         std::size_t placeholders, std::initializer_list<message_value> values) {
  const console_device& device = console.devices->report;
  console_line line{.hand_on = hand_to_writer, .to = &console.out};
  auto value = values.begin();
  std::size_t from = 0;
  for (std::size_t i = 0; i < placeholders; ++i) {
    put_plain(line, device, plain.substr(from, cut[i] - from));
    if (value != values.end()) put_value(console, line, device, *value++);
    from = cut[i];
  }
  put_plain(line, device, plain.substr(from));
  hand_on_line(line);
  if (console.shown_at_once) flush_writer(console.out);
}

void set_line_number(prepared_line& line, std::int64_t number) {
  // Line numbers grow from one report to the next: the step is added to
  // the digits in place, from the last, with its carries, unless the sum
  // needs a digit more than the line has. A step of one digit, the most
  // common, is added to the last digit alone and carried.
  if (line.size != 0 && line.number >= 0 && number > line.number) {
    std::int64_t step = number - line.number;
    std::size_t at = line.digits_end;
    int carry = 0;
    if (step < 10) {
      carry = line.bytes[--at] - '0' + static_cast<int>(step);
      for (; carry > 9 && at > line.digits_at; carry = line.bytes[--at] - '0' + 1) {
        line.bytes[at] = static_cast<char>('0' + carry - 10);
      }
      if (carry <= 9) {
        line.bytes[at] = static_cast<char>('0' + carry);
        line.number = number;
        return;
      }
    } else if constexpr (line_steps_in_place) {
      while ((step != 0 || carry != 0) && at > line.digits_at) {
        const int digit = line.bytes[--at] - '0' + static_cast<int>(step % 10) + carry;
        step /= 10;
        carry = digit > 9 ? 1 : 0;
        line.bytes[at] = static_cast<char>('0' + digit - 10 * carry);
      }
      if (step == 0 && carry == 0) {
        line.number = number;
        return;
      }
    }
  }
  render_prepared_line(line, number);
}

void print_prepared_slowly(console_stream& console, prepared_line& line, std::int64_t number,
                           int byte) {
  // A file or a pipe gets the line as it stands, with the byte put in;
  // only a terminal and a line feed need the printer's forms.
  if (!console.shown_at_once && byte != '\n') {
    if (byte >= 0) line.bytes[line.byte_at] = static_cast<char>(byte);
    write_raw_bytes(console.out, std::string_view(line.bytes, line.size));
    return;
  }
  // A line of the number alone takes the first value only.
  print_message_parts(console, line.plain, line.cut, line.placeholders,
                      {number_value(number), byte_value(static_cast<unsigned char>(byte))});
}
