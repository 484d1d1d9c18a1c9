#include "textio/failure_line.h"

#include <charconv>
#include <cstring>

#include "textio/caret_form.h"
#include "textio/console_devices.h"

namespace {

// Writes a composed line to standard error, whose failures are ignored.
void hand_to_standard_error(void* device, std::string_view bytes) {
  write_console(*static_cast<console_device*>(device),
                reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Writes the failure line with `name` in it, or without a name where
// `name` is null. Words `before` the name take the place of the colon
// after it: the name then stands inside the cause's sentence.
void write_failure_line(const console_stream& console, std::string_view before,
                        const std::string_view* name, std::string_view cause,
                        bool report_line_open) {
  // Not a byte of the program may reach its input, however it fails.
  const console_devices* const devices = console.devices.get();
  if (devices != nullptr && same_file(devices->error.identity, devices->input)) return;
  // Standard error's device is written as a copy: what a write to a
  // Windows terminal cuts off never waits, since every line ends whole.
  // A console that had no memory for its devices, and so opened no
  // input, has standard error looked at now.
  console_device error =
      devices != nullptr ? devices->error : console_device_on(standard_error, false);
  console_line line{.hand_on = hand_to_standard_error, .to = &error};
  // On the report's own terminal, its own descriptor (a filter's report
  // is standard error) or its own file or pipe (`2>&1`), the line starts
  // on a line of its own.
  const bool beside_report =
      (error.terminal && console.shown_at_once) ||
      (devices != nullptr && (devices->report.fd == error.fd ||
                              same_file(devices->report.identity, error.identity)));
  if (report_line_open && beside_report) {
    put_line_bytes(line, error_line_end());
  }
  put_line_bytes(line, "rowcap: ");
  // An empty view may hold no bytes at all, which no copy may be handed.
  if (!before.empty()) put_line_bytes(line, before);
  if (name != nullptr) {
    // An empty name shows as "", so that the line still names it.
    if (name->empty()) put_line_bytes(line, "\"\"");
    put_name(line, error, *name, false);
    if (before.empty()) put_line_bytes(line, ": ");
  }
  put_line_bytes(line, cause);
  put_line_bytes(line, error_line_end());
  hand_on_line(line);
}

}  // namespace

void print_failure_line(const console_stream& console, std::string_view name,
                        std::string_view cause, bool report_line_open, std::string_view before) {
  write_failure_line(console, before, &name, cause, report_line_open);
}

void print_failure_cause(const console_stream& console, std::string_view cause) {
  write_failure_line(console, {}, nullptr, cause, false);
}

namespace {

// Writes `bytes` to the standard error of the console's `devices`, unless
// it writes into the input, where they are dropped as if written.
int write_to_standard_error(void* devices, const unsigned char* bytes, std::size_t size) {
  console_devices& to = *static_cast<console_devices*>(devices);
  if (same_file(to.error.identity, to.input)) return 0;
  return write_console(to.error, bytes, size);
}

// The most bytes a number of a finding takes in signed decimal.
constexpr std::size_t widest_number = 20;

// Adds `number` in signed decimal to the line.
void put_number(console_line& line, std::int64_t number) {
  char digits[widest_number];
  const char* const end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  put_line_bytes(line, std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

}  // namespace

byte_sink standard_error_sink(const console_stream& console) {
  return byte_sink{write_to_standard_error, console.devices.get()};
}

namespace {

// Returns true when the line of a finding went straight into the buffer
// of `lines`: a name that goes out as it is (a file or a pipe that takes
// names as bytes), and room for the whole line left in the buffer. The
// long line's finding alone: a control byte's comes rarely.
bool put_finding_in_place(text_writer& lines, const console_device& error, std::string_view name,
                          std::int64_t line_number, std::int64_t limit) {
  constexpr std::string_view middle = ": line longer than ";
  const std::string_view end = error_line_end();
  const std::size_t most = name.size() + 1 + 2 * widest_number + middle.size() + end.size();
  write_buffer& buffer = lines.buffer;
  // A line the buffer has no room left for goes the composed way, which
  // fills the buffer to its end: only a full buffer starts the thread
  // that writes it behind.
  if (error.terminal || error.names != nullptr || buffer.capacity - buffer.used < most) return false;
  char* to = reinterpret_cast<char*>(buffer.bytes + buffer.used);
  char* const start = to;
  std::memcpy(to, name.data(), name.size());
  to += name.size();
  *to++ = ':';
  to = std::to_chars(to, to + widest_number, line_number).ptr;
  std::memcpy(to, middle.data(), middle.size());
  to += middle.size();
  to = std::to_chars(to, to + widest_number, limit).ptr;
  std::memcpy(to, end.data(), end.size());
  to += end.size();
  buffer.used += static_cast<std::size_t>(to - start);
  return true;
}

}  // namespace

void put_finding_line(text_writer& lines, const console_stream& console, std::string_view name,
                      std::int64_t line_number, finding what, std::int64_t value) {
  // The small program has no room for the fast way: the constant drops it.
  if (findings_in_place && what == finding::long_line &&
      put_finding_in_place(lines, console.devices->error, name, line_number, value)) {
    return;
  }
  console_line line{.hand_on = hand_to_writer, .to = &lines};
  put_name(line, console.devices->error, name, false);
  put_line_bytes(line, ":");
  put_number(line, line_number);
  const bool long_line = what == finding::long_line;
  put_line_bytes(line, long_line ? ": line longer than " : ": control byte ");
  if (long_line) {
    put_number(line, value);
  } else {
    put_line_bytes(line, caret_form(static_cast<unsigned char>(value)));
  }
  put_line_bytes(line, error_line_end());
  hand_on_line(line);
}
