#include "textio/console.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "textio/caret_form.h"
#include "textio/console_devices.h"

static_assert(sizeof(console_devices) <= console_devices_size,
              "a console's devices fit the memory that the block sizes count for them");

void end_console_devices::operator()(console_devices* devices) const {
  devices->~console_devices();
  std::free(devices);
}

namespace {

// The sink of a real console: its device.
int write_to_device(void* device, const unsigned char* bytes, std::size_t size) {
  return write_console(*static_cast<console_device*>(device), bytes, size);
}

// Returns the devices of a console whose report goes to the device that
// `report_device_of()` returns, with standard error beside it, each made
// in place; null when there is no memory for them.
template <typename report_maker>
owned_console_devices new_devices(report_maker report_device_of) {
  static_assert(alignof(console_devices) <= alignof(std::max_align_t));
  void* const memory = std::malloc(sizeof(console_devices));
  if (memory == nullptr) return nullptr;
  return owned_console_devices(new (memory) console_devices{
      .report = report_device_of(),
      .error = console_device_on(standard_error, false),
      .input = {}});
}

// Returns the console that writes the report into `out`, shown as
// `devices` tell.
console_stream console_of(text_writer out, owned_console_devices devices) {
  const bool terminal = devices != nullptr && devices->report.terminal;
  return console_stream{
      .out = std::move(out), .shown_at_once = terminal, .devices = std::move(devices)};
}

// The sink of a console that must not be written: it takes every byte
// and keeps none.
int drop_bytes(void*, const unsigned char*, std::size_t) { return 0; }

}  // namespace

console_stream open_console(int fd) {
  owned_console_devices devices = new_devices([fd] { return console_device_on(fd, true); });
  if (devices == nullptr) return console_of(text_writer{}, nullptr);
  text_writer out = writer_to(byte_sink{write_to_device, &devices->report}, console_block_size);
  return console_of(std::move(out), std::move(devices));
}

const console_device& report_device(const console_stream& console) {
  return console.devices->report;
}

file_identity& guarded_input(console_stream& console) { return console.devices->input; }

bool errors_among_report(const console_stream& console) {
  const console_devices* const devices = console.devices.get();
  if (devices == nullptr) return false;
  const console_device& error = devices->error;
  const console_device& report = devices->report;
  return error.terminal || error.fd == report.fd || same_file(error.identity, report.identity);
}

bool errors_into_report(const console_stream& console) {
  const console_devices* const devices = console.devices.get();
  if (devices == nullptr || console.shown_at_once) return false;
  const console_device& error = devices->error;
  const console_device& report = devices->report;
  return !error.terminal && !report.terminal &&
         (error.fd == report.fd || same_file(error.identity, report.identity));
}

bool console_failed(const console_stream& console) {
  return console.out.failed && !reader_went_away(console.out.error);
}

void discard_console(console_stream& console) {
  console.out.buffer.used = 0;
  console.out.sink = byte_sink{drop_bytes, nullptr};
}

void hand_to_writer(void* writer, std::string_view bytes) {
  write_raw_bytes(*static_cast<text_writer*>(writer), bytes);
}

void hand_on_line(console_line& line) {
  line.hand_on(line.to, std::string_view(line.bytes, line.used));
  line.used = 0;
}

void put_line_bytes(console_line& line, std::string_view bytes) {
  while (bytes.size() > sizeof line.bytes - line.used) {
    const std::size_t room = sizeof line.bytes - line.used;
    std::memcpy(line.bytes + line.used, bytes.data(), room);
    line.used += room;
    bytes.remove_prefix(room);
    hand_on_line(line);
  }
  std::memcpy(line.bytes + line.used, bytes.data(), bytes.size());
  line.used += bytes.size();
}

namespace {

// Returns the C1 control code (80h to 9Fh) that the byte `c` of a name,
// and for UTF-8 the byte after it, which it then takes off `rest`, make
// on a terminal with the codes `c1`; -1 for none.
int c1_code(c1_controls c1, unsigned char c, std::string_view& rest) {
  if (c1 == c1_controls::bytes && c >= 0x80 && c <= 0x9F) return c;
  if (c1 == c1_controls::utf8 && c == 0xC2 && !rest.empty()) {
    const auto next = static_cast<unsigned char>(rest[0]);
    if (next >= 0x80 && next <= 0x9F) {
      rest.remove_prefix(1);
      return next;
    }
  }
  return -1;
}

// Writes the form <U+00XX> of the code `code` into `out`; returns its size.
std::size_t code_point_form(int code, char* out) {
  constexpr char digits[] = "0123456789ABCDEF";
  constexpr std::string_view start = "<U+00";
  std::memcpy(out, start.data(), start.size());
  out[5] = digits[(code >> 4) & 0xF];
  out[6] = digits[code & 0xF];
  out[7] = '>';
  return 8;
}

}  // namespace

void put_name(console_line& line, const console_device& device, std::string_view name,
              bool text_mode) {
  char form[most_name_form_bytes];
  while (!name.empty()) {
    std::string_view shown;
    if (device.names != nullptr) {
      shown = std::string_view(form, device.names(name, form));
    } else {
      shown = name.substr(0, 1);
      name.remove_prefix(1);
      if (device.terminal) {
        const auto c = static_cast<unsigned char>(shown[0]);
        if (const std::string_view caret = caret_form(c); !caret.empty()) {
          shown = caret;
        } else if (const int code = c1_controls_shown ? c1_code(device.c1, c, name) : -1;
                   code >= 0) {
          shown = std::string_view(form, code_point_form(code, form));
        }
      }
    }
    if (text_mode && shown == "\n") shown = "\r\n";
    put_line_bytes(line, shown);
  }
}
