#include "textio/failure_line.h"

#include <algorithm>
#include <cstring>

#include "textio/caret_form.h"

namespace {

// Collects the bytes of the line and writes them in as few writes as it
// can; nothing is allocated, so that a line can be written even when
// memory ran out.
struct line_out {
  console_device device;     // where the line goes
  unsigned char bytes[512];  // collected bytes not yet written
  std::size_t used = 0;      // how many of them there are

  void put(std::string_view text) {
    while (!text.empty()) {
      if (used == sizeof bytes) flush();
      const std::size_t size = std::min(text.size(), sizeof bytes - used);
      std::memcpy(bytes + used, text.data(), size);
      used += size;
      text.remove_prefix(size);
    }
  }
  void flush() {
    write_console(device, bytes, used);  // standard error's failures are ignored
    used = 0;
  }
};

}  // namespace

failure_channel failure_channel_beside(bool console_on_terminal, const file_identity& input) {
  failure_channel channel;
  const console_facts facts = console_facts_of(standard_error);
  channel.device = console_device_on(standard_error, facts);
  channel.identity = facts.identity;
  channel.into_input = same_file(channel.identity, input);
  channel.shares_terminal = channel.device.terminal && console_on_terminal;
  channel.names = facts.terminal ? nullptr : facts.names;
  return channel;
}

namespace {

// Writes the failure line with `name` in it, or without a name where
// `name` is null.
void write_failure_line(const failure_channel& channel, const std::string_view* name,
                        std::string_view cause, bool console_line_open) {
  // Not a byte of the program may reach its input, however it fails.
  if (channel.into_input) return;
  line_out out;
  out.device = channel.device;
  if (console_line_open && channel.shares_terminal) out.put(error_line_end());
  out.put("rowcap: ");
  if (name != nullptr) {
    // An empty name shows as "", so that the line still names it.
    if (name->empty()) out.put("\"\"");
    for (std::string_view rest = *name; !rest.empty();) {
      if (channel.names != nullptr) {
        char form[most_name_form_bytes];
        out.put(std::string_view(form, channel.names(rest, form)));
        continue;
      }
      const char c = rest.front();
      rest.remove_prefix(1);
      const std::string_view caret =
          channel.device.terminal ? caret_form(static_cast<unsigned char>(c)) : std::string_view();
      out.put(caret.empty() ? std::string_view(&c, 1) : caret);
    }
    out.put(": ");
  }
  out.put(cause);
  out.put(error_line_end());
  out.flush();
}

}  // namespace

void print_failure_line(const failure_channel& channel, std::string_view name,
                        std::string_view cause, bool console_line_open) {
  write_failure_line(channel, &name, cause, console_line_open);
}

void print_failure_cause(const failure_channel& channel, std::string_view cause) {
  write_failure_line(channel, nullptr, cause, false);
}
