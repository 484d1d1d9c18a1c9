// A plain byte-at-a-time model of the filter's rules over a whole file,
// text mode included, sharing nothing with the program's code but the
// message words: what the fast paths are checked against.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "filter/line_filter.h"
#include "memory_run.h"

namespace test {

inline constexpr auto model_break_text = to_cp866("Перенос строки ");
inline constexpr auto model_replace_text = to_cp866("Замена в строке ");
inline constexpr auto model_replace_middle = to_cp866(" символа ");

// Appends `c` to `out` in text mode.
inline void model_put(std::string& out, char c) {
  if (c == '\n') out += '\r';
  out += c;
}

// Returns what the rules give for `file`, one byte at a time and nothing
// shared with the filter's code but the message words.
inline filter_run model(std::string_view file, std::int16_t limit, bool keep_form_feeds) {
  filter_run result;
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
      model_put(result.output, '\n');
      column = 0;
      ++result.totals.break_count;
      result.console += std::string(model_break_text.view()) + std::to_string(line_number) + "\r\n";
    }
    if (c > 31 || c == 10 || (c == 12 && keep_form_feeds)) {
      model_put(result.output, static_cast<char>(c));
    } else {
      result.output += ' ';
      ++result.totals.replace_count;
      result.console += std::string(model_replace_text.view()) + std::to_string(line_number) +
                        std::string(model_replace_middle.view()) + static_cast<char>(c) + "\r\n";
    }
  }
  return result;
}

}  // namespace test
