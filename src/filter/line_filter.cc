#include "filter/line_filter.h"

namespace {

constexpr auto line_broken = to_cp866("Перенос строки %d\n");
constexpr auto byte_replaced = to_cp866("Замена в строке %d символа %c\n");

constexpr int line_feed = '\n';
constexpr int tab = '\t';
constexpr int form_feed = 0x0C;
constexpr int tab_width = 8;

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
  for (int c = read_byte(input); c != end_of_data; c = read_byte(input)) {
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
      for (int i = 0; i < tab_width; ++i) write_byte(output, ' ');
      column += tab_width;
      continue;
    }
    if (column >= settings.line_limit) {
      // The byte that fires the break opens the new line without being
      // counted on it.
      write_byte(output, '\n');
      column = 0;
      ++totals.break_count;
      print_message(console, line_broken.view(), {number_value(line_number)});
    }
    if (passes(c, settings)) {
      write_byte(output, static_cast<unsigned char>(c));
    } else {
      write_byte(output, ' ');
      ++totals.replace_count;
      print_message(console, byte_replaced.view(),
                    {number_value(line_number), byte_value(static_cast<unsigned char>(c))});
    }
  }
  return totals;
}
