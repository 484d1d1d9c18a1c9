// A plain model of the filter's rules over a whole file, text mode
// included, sharing nothing with the program's code but the message words
// and, where clusters are counted, the Unicode table and the rules of
// cluster boundaries: what the fast paths are checked against.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "filter/clusters.h"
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

// The model's counters and what it has produced.
struct model_state {
  filter_run result;
  std::int64_t column = 0, line_chars = 0, line_number = 1;
};

// Takes byte `c`, which takes a column, through the steps of the rule.
inline void model_byte(model_state& m, unsigned char c, std::int16_t limit, bool keep_form_feeds,
                       bool continues = false) {
  ++m.column;
  ++m.line_chars;
  if (c == 10) {
    m.column = 0;
    if (m.line_chars > m.result.totals.longest_line) m.result.totals.longest_line = m.line_chars;
    m.line_chars = 0;
    ++m.line_number;
  }
  if (c == 9) {
    m.result.output += "        ";
    m.column += 8;
    return;
  }
  if (m.column >= limit) {
    if (continues) m.result.totals.split_character = true;
    model_put(m.result.output, '\n');
    m.column = 0;
    ++m.result.totals.break_count;
    m.result.console += std::string(model_break_text.view()) + std::to_string(m.line_number) + "\r\n";
  }
  if (c > 31 || c == 10 || (c == 12 && keep_form_feeds)) {
    model_put(m.result.output, static_cast<char>(c));
  } else {
    m.result.output += ' ';
    ++m.result.totals.replace_count;
    m.result.console += std::string(model_replace_text.view()) + std::to_string(m.line_number) +
                        std::string(model_replace_middle.view()) + static_cast<char>(c) + "\r\n";
  }
}

// Returns how many bytes of `data` from `at` (a lead byte, C0h or above)
// make one valid UTF-8 sequence, with its code point in `value`; the
// bytes of its valid beginning, negated, where it is none.
inline int model_sequence(const std::string& data, std::size_t at, char32_t& value) {
  const auto lead = static_cast<unsigned char>(data[at]);
  int length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  if (lead == 0xE0) low = 0xA0;
  if (lead == 0xED) high = 0x9F;
  if (lead == 0xF0) low = 0x90;
  if (lead == 0xF4) high = 0x8F;
  if (length == 0) return -1;
  value = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
  for (int i = 1; i < length; ++i) {
    if (at + i >= data.size()) return -i;
    const auto c = static_cast<unsigned char>(data[at + i]);
    if (c < low || c > high) return -i;
    value = value << 6 | (c & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  return length;
}

// How many bytes of a cluster the filter holds, at most, while its break
// waits on its cells.
inline constexpr std::size_t model_hold = 64;

// Returns what the rules give for `file` where clusters are counted, with
// `cells` as --width asks: the whole data at once, each cluster seen whole
// before it is placed. The cluster boundaries come from the program's own
// rules (starts_cluster), which the Annex's test file holds to account.
inline filter_run model_clusters(std::string_view file, std::int16_t limit, bool keep_form_feeds,
                                 bool cells) {
  std::string data;  // the data's bytes, CR dropped, up to a Ctrl-Z
  for (const char c : file) {
    if (c == '\r') continue;
    if (c == '\x1a') break;
    data += c;
  }
  model_state m;
  std::size_t at = 0;
  if (data.starts_with("\xEF\xBB\xBF")) {
    m.result.output += data.substr(0, 3);
    at = 3;
  }
  cluster_rules rules;
  // The open cluster.
  bool open = false;
  std::string bytes;
  int first = 0, total = 0;
  std::size_t before_widening = 0;
  const auto place = [&] {
    if (!open) return;
    open = false;
    if (total > 0) {
      const bool waits = cells && first == 1 && m.column + 2 == limit;
      const int decided = waits && total == 2 && before_widening > model_hold ? 1 : total;
      m.line_chars += total;
      if (m.column + decided >= limit) {
        model_put(m.result.output, '\n');
        ++m.result.totals.break_count;
        m.result.console +=
            std::string(model_break_text.view()) + std::to_string(m.line_number) + "\r\n";
        m.column = total - 1;
      } else {
        m.column += total;
      }
    }
    m.result.output += bytes;
  };
  while (at < data.size()) {
    const auto c = static_cast<unsigned char>(data[at]);
    if (c < 32) {
      place();
      model_byte(m, c, limit, keep_form_feeds);
      rules = {};
      ++at;
      continue;
    }
    if (c >= 0x80 && c <= 0xBF) {
      if (open) {
        bytes += static_cast<char>(c);
      } else {
        m.result.output += static_cast<char>(c);
      }
      ++at;
      continue;
    }
    char32_t value = c;
    int length = 1;
    if (c >= 0xC0) length = model_sequence(data, at, value);
    unsigned char traits = 0;
    if (length > 0) {
      traits = code_point_traits(value);
    } else {
      length = -length;
      value = 0;
    }
    const grapheme_kind before = rules.previous;
    if (starts_cluster(rules, traits)) {
      place();
      open = true;
      bytes.clear();
      first = total = cells ? ((traits & ignorable) ? 0 : (traits & wide) ? 2 : 1) : 1;
    } else if (cells && total == 1 &&
               (value == 0xFE0F || (kind_of(traits) == kind_regional_indicator &&
                                    before == kind_regional_indicator))) {
      total = 2;
      before_widening = bytes.size();
    }
    bytes += data.substr(at, static_cast<std::size_t>(length));
    at += static_cast<std::size_t>(length);
  }
  place();
  return m.result;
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
// order mark that opens the data passes without one; clusters are
// counted, with cells where `count_cells`, as model_clusters says.
inline filter_run model(std::string_view file, std::int16_t limit, bool keep_form_feeds,
                        bool count_characters = false, bool count_cells = false) {
  if (count_characters || count_cells) return model_clusters(file, limit, keep_form_feeds, count_cells);
  model_state m;
  std::string delivered;  // the bytes so far, CR dropped
  for (const char byte : file) {
    const auto c = static_cast<unsigned char>(byte);
    if (c == 13) continue;
    if (c == 26) break;
    delivered += static_cast<char>(c);
    model_byte(m, c, limit, keep_form_feeds,
               c >= 0x80 && c <= 0xBF && ends_inside_character(delivered));
  }
  return m.result;
}

}  // namespace test
