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

// Adds to `line` the line of a finding, as put_finding_line has it, with
// `name` shown as `error` shows names. Inlined into each caller: the
// small program has but one, and no room for a call more.
[[gnu::always_inline]] inline void compose_finding(console_line& line, const console_device& error,
                                                   std::string_view name, std::int64_t line_number,
                                                   finding what, std::int64_t value) {
  put_name(line, error, name, false);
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

// The lines that a sink of recorded findings composed and has not yet
// written to standard error.
struct gathered_lines {
  console_devices* devices = nullptr;  // whose standard error they go to
  int error = 0;                       // the errno of the write that failed, which drops the rest
  std::size_t used = 0;                // how many bytes are gathered
  char bytes[16 * 1024];               // the bytes
};

// Writes the gathered bytes out, unless a write has failed.
void write_gathered(gathered_lines& lines) {
  if (lines.error == 0 && lines.used > 0) {
    lines.error = write_to_standard_error(
        lines.devices, reinterpret_cast<unsigned char*>(lines.bytes), lines.used);
  }
  lines.used = 0;
}

// Adds `bytes` to the gathered lines: a console_line's way to them.
void gather(void* to, std::string_view bytes) {
  gathered_lines& lines = *static_cast<gathered_lines*>(to);
  if (bytes.size() > sizeof lines.bytes - lines.used) write_gathered(lines);
  if (bytes.size() > sizeof lines.bytes) {
    if (lines.error == 0) {
      lines.error = write_to_standard_error(
          lines.devices, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    }
    return;
  }
  std::memcpy(lines.bytes + lines.used, bytes.data(), bytes.size());
  lines.used += bytes.size();
}

// The sink of recorded findings: composes the line of each whole record
// among `bytes` and writes them to standard error. The long line's
// finding is composed straight among the gathered bytes where the name
// goes out as it is (a file or a pipe that takes names as bytes): it is
// the one that comes a million times on a large text.
int write_finding_lines(void* context, const unsigned char* bytes, std::size_t size) {
  const finding_lines& lines = *static_cast<const finding_lines*>(context);
  const console_device& error = lines.devices->error;
  // Its bytes are left as they are: only those gathered are read.
  gathered_lines gathered;
  gathered.devices = lines.devices;
  console_line line{.hand_on = gather, .to = &gathered};
  // What follows the line's number in every long line's finding.
  char tail[64];
  constexpr std::string_view middle = ": line longer than ";
  const std::string_view end = error_line_end();
  std::memcpy(tail, middle.data(), middle.size());
  char* const digits_end = std::to_chars(tail + middle.size(), tail + middle.size() + widest_number,
                                         lines.limit).ptr;
  std::memcpy(digits_end, end.data(), end.size());
  const std::size_t tail_size = static_cast<std::size_t>(digits_end - tail) + end.size();
  const std::size_t most = lines.name.size() + 1 + widest_number + tail_size;
  const bool in_place = !error.terminal && error.names == nullptr && most <= sizeof gathered.bytes;
  for (; size >= sizeof(finding_record);
       bytes += sizeof(finding_record), size -= sizeof(finding_record)) {
    finding_record record;
    std::memcpy(&record, bytes, sizeof record);
    if (in_place && record.what == finding::long_line) {
      if (sizeof gathered.bytes - gathered.used < most) write_gathered(gathered);
      char* to = gathered.bytes + gathered.used;
      char* const start = to;
      std::memcpy(to, lines.name.data(), lines.name.size());
      to += lines.name.size();
      *to++ = ':';
      to = std::to_chars(to, to + widest_number, record.line_number).ptr;
      std::memcpy(to, tail, tail_size);
      to += tail_size;
      gathered.used += static_cast<std::size_t>(to - start);
    } else {
      compose_finding(line, error, lines.name, record.line_number, record.what,
                      record.what == finding::long_line ? lines.limit : record.byte);
    }
  }
  write_gathered(gathered);
  return gathered.error;
}

}  // namespace

byte_sink finding_line_sink(finding_lines& lines) { return byte_sink{write_finding_lines, &lines}; }

void put_finding_line(text_writer& lines, const console_stream& console, std::string_view name,
                      std::int64_t line_number, finding what, std::int64_t value) {
  console_line line{.hand_on = hand_to_writer, .to = &lines};
  compose_finding(line, console.devices->error, name, line_number, what, value);
}
