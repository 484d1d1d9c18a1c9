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

// Returns true when the data of `file`, CR bytes dropped and up to a
// Ctrl-Z, starts with EF BB BF.
inline bool file_starts_with_mark(std::string_view file) {
  std::string data;
  for (const char c : file) {
    if (c == '\r') continue;
    if (c == '\x1a' || data.size() == 3) break;
    data += c;
  }
  return data == "\xEF\xBB\xBF";
}

// Returns true when the last byte of `data` continues a UTF-8 character
// that the bytes before it began: a lead byte (C2h to F4h) stands one to
// three bytes back, only bytes from 80h to BFh between, and the lead calls
// for more bytes than that.
inline bool ends_inside_character(std::string_view data) {
  for (std::size_t back = 1; back <= 3 && back < data.size(); ++back) {
    const auto before = static_cast<unsigned char>(data[data.size() - 1 - back]);
    if (before >= 0x80 && before <= 0xBF) continue;
    const std::size_t length = before >= 0xC2 && before <= 0xDF   ? 2
                               : before >= 0xE0 && before <= 0xEF ? 3
                               : before >= 0xF0 && before <= 0xF4 ? 4
                                                                  : 0;
    return back < length;
  }
  return false;
}

// Returns what the rules give for `file`, one byte at a time and nothing
// shared with the filter's code but the message words.
// Where `count_characters`, bytes 80h to BFh take no column and a byte
// order mark that opens the data passes without one.
inline filter_run model(std::string_view file, std::int16_t limit, bool keep_form_feeds,
                        bool count_characters = false) {
  filter_run result;
  std::int64_t column = 0, line_chars = 0, line_number = 1;
  std::string delivered;  // the data's bytes so far, CR dropped
  for (const char byte : file) {
    const auto c = static_cast<unsigned char>(byte);
    if (c == 13) continue;
    if (c == 26) break;
    delivered += static_cast<char>(c);
    const bool continues = c >= 0x80 && c <= 0xBF;
    const bool mark = delivered.size() == 1 && c == 0xEF && file_starts_with_mark(file);
    if (count_characters && (continues || mark)) {
      result.output += static_cast<char>(c);
      continue;
    }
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
      if (continues && !count_characters && ends_inside_character(delivered)) {
        result.totals.split_character = true;
      }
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
