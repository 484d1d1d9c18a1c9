// Checks the filter against a plain byte-at-a-time model of the rules, on
// any input, limit and flag, with the input arriving in blocks of any size
// and the output collected in buffers of any size: the bulk copy of plain
// runs must never change an output byte, a console byte or a total.
//
// Input layout: two bytes of line limit (little endian), one byte of flags
// (bit 0: keep form feeds), one byte choosing the block size, one the
// buffer size; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "filter/line_filter.h"
#include "memory_run.h"

namespace {

constexpr auto break_text = to_cp866("Перенос строки ");
constexpr auto replace_text = to_cp866("Замена в строке ");
constexpr auto replace_middle = to_cp866(" символа ");

using outcome = test::filter_run;

// Appends `c` to `out` in text mode.
void put(std::string& out, char c) {
  if (c == '\n') out += '\r';
  out += c;
}

// Returns what the rules give for `file`, one byte at a time and nothing
// shared with the filter's code but the message words.
outcome model(std::string_view file, std::int16_t limit, bool keep_form_feeds) {
  outcome result;
  std::int64_t column = 0, line_chars = 0, line_number = 1;
  for (const char byte : file) {
    const auto c = static_cast<unsigned char>(byte);
    if (c == 13) continue;
    if (c == 26) break;
    ++column;
    ++line_chars;
    if (c == 10) {
      column = 0;
      if (line_chars > result.totals.longest_line) result.totals.longest_line = line_chars;
      line_chars = 0;
      ++line_number;
    }
    if (c == 9) {
      result.output += "        ";
      column += 8;
      continue;
    }
    if (column >= limit) {
      put(result.output, '\n');
      column = 0;
      ++result.totals.break_count;
      result.console += std::string(break_text.view()) + std::to_string(line_number) + "\r\n";
    }
    if (c > 31 || c == 10 || (c == 12 && keep_form_feeds)) {
      put(result.output, static_cast<char>(c));
    } else {
      result.output += ' ';
      ++result.totals.replace_count;
      result.console += std::string(replace_text.view()) + std::to_string(line_number) +
                        std::string(replace_middle.view()) + static_cast<char>(c) + "\r\n";
    }
  }
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  auto limit = static_cast<std::int16_t>(static_cast<std::uint16_t>(data[0] | data[1] << 8));
  if (limit == 0) limit = 1;  // the driver never lets 0 through
  const bool keep_form_feeds = (data[2] & 1) != 0;
  const std::size_t block = data[3] == 0 ? 0 : 1 + data[3] % 97;
  const std::size_t buffer = 1 + data[4] % 131;
  const std::string_view file(reinterpret_cast<const char*>(data + 5), size - 5);

  const outcome expected = model(file, limit, keep_form_feeds);
  const outcome actual = test::run_in_memory(file, limit, keep_form_feeds, block, buffer);
  if (actual.output != expected.output || actual.console != expected.console ||
      actual.totals.break_count != expected.totals.break_count ||
      actual.totals.replace_count != expected.totals.replace_count ||
      actual.totals.longest_line != expected.totals.longest_line) {
    std::abort();
  }
  return 0;
}
