#include "filter/line_filter.h"

#include <string_view>

namespace {

constexpr auto line_broken = to_message("Перенос строки %d\n");
constexpr auto byte_replaced = to_message("Замена в строке %d символа %c\n");

constexpr int line_feed = '\n';
constexpr int tab = '\t';
constexpr int form_feed = 0x0C;
constexpr int tab_width = 8;
constexpr std::string_view tab_spaces = "        ";
static_assert(tab_spaces.size() == tab_width);

// Returns true when byte `c` is written as it is rather than replaced.
bool passes(int c, const filter_settings& settings) {
  return c > 31 || c == line_feed || (c == form_feed && settings.keep_form_feeds);
}

}  // namespace

filter_totals run_filter(text_reader& input, text_writer& output,
                         const filter_settings& settings, text_writer& console) {
  filter_totals totals;
  std::int64_t column = 0;
  std::int64_t line_chars = 0;
  std::int64_t line_number = 1;
  // A local copy: the byte stores below could alias the settings, which
  // would make the compiler read them again after every byte.
  const filter_settings rules = settings;
  for (;;) {
    // Bytes above 31 that cannot reach the break only move the counters
    // and are copied as they are, so a run of them is taken in one step;
    // every other byte goes through the steps below.
    const std::int64_t room = rules.line_limit - 1 - column;
    if (room > 0) {
      const auto copied =
          static_cast<std::int64_t>(copy_plain_run(input, output, static_cast<std::size_t>(room)));
      column += copied;
      line_chars += copied;
    }
    const int c = read_byte(input);
    if (c == end_of_data) break;
    ++column;
    ++line_chars;
    if (c == line_feed) {
      column = 0;
      if (line_chars > totals.longest_line) totals.longest_line = line_chars;
      line_chars = 0;
      ++line_number;
    }
    if (c == tab) {
      // A tab is never broken before, and it counts one column more than
      // the spaces it writes.
      write_raw_bytes(output, tab_spaces);
      column += tab_width;
      continue;
    }
    if (column >= rules.line_limit) {
      // The byte that fires the break opens the new line without being
      // counted on it.
      write_byte(output, '\n');
      column = 0;
      ++totals.break_count;
      print_message(console, line_broken, {number_value(line_number)});
    }
    if (passes(c, rules)) {
      write_byte(output, static_cast<unsigned char>(c));
    } else {
      write_byte(output, ' ');
      ++totals.replace_count;
      print_message(console, byte_replaced,
                    {number_value(line_number), byte_value(static_cast<unsigned char>(c))});
    }
  }
  return totals;
}
