#include "system/windows_command_line.h"

namespace {

// Returns true when `c` separates arguments outside quotes.
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Writes the bytes of one argument, or only counts them when `to` is null.
struct argument_out {
  char* to;  // where the next byte goes; null while counting

  void put(char c) {
    if (to != nullptr) *to++ = c;
  }
};

}  // namespace

std::size_t split_command_line(std::string_view line, char* text, char** starts) {
  std::size_t at = 0;
  std::size_t count = 0;
  argument_out out{text};
  const auto more = [&line, &at] { return at < line.size(); };

  // The program's name: quotes only switch quoting, backslashes are bytes.
  if (starts != nullptr) starts[count] = out.to;
  ++count;
  bool quoted = false;
  while (more() && (quoted || !is_blank(line[at]))) {
    if (line[at] == '"') {
      quoted = !quoted;
    } else {
      out.put(line[at]);
    }
    ++at;
  }
  out.put('\0');

  quoted = false;
  for (;;) {
    while (more() && is_blank(line[at])) ++at;
    if (!more()) break;
    if (starts != nullptr) starts[count] = out.to;
    ++count;
    for (;;) {
      std::size_t slashes = 0;
      while (more() && line[at] == '\\') {
        ++slashes;
        ++at;
      }
      bool literal = true;
      if (more() && line[at] == '"') {
        if (slashes % 2 == 0) {
          if (quoted && at + 1 < line.size() && line[at + 1] == '"') {
            ++at;  // "" inside quotes: one literal quote, still quoted
          } else {
            literal = false;
            quoted = !quoted;
          }
        }
        slashes /= 2;
      }
      for (; slashes > 0; --slashes) out.put('\\');
      if (!more() || (!quoted && is_blank(line[at]))) break;
      if (literal) out.put(line[at]);
      ++at;
    }
    out.put('\0');
  }
  if (starts != nullptr) starts[count] = nullptr;
  return count;
}
