#include "textio/failure_line.h"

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
  if (report_line_open && error.terminal && console.shown_at_once) {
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
