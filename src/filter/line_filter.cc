#include "filter/line_filter.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr auto line_broken = to_message("Перенос строки %d\n");
constexpr auto byte_replaced = to_message("Замена в строке %d символа %c\n");

constexpr int line_feed = '\n';
constexpr int carriage_return = '\r';
constexpr int tab = '\t';
constexpr int form_feed = 0x0C;
constexpr int tab_width = 8;
constexpr std::string_view tab_spaces = "        ";
static_assert(tab_spaces.size() == tab_width);
constexpr std::string_view dos_line_end = "\r\n";

// The watcher of changes, if one was set.
change_watcher watcher_of_changes = nullptr;

// Tells the watcher of a change about to be made, if there is one.
void tell_change(change_kind kind, unsigned char was, const text_writer& output,
                 const console_stream& console) {
  if (watcher_of_changes != nullptr) [[unlikely]] {
    watcher_of_changes({kind, was, output.buffer.used, console.out.buffer.used});
  }
}

// The counters of the run.
struct filter_state {
  std::int64_t column = 0;       // position on the output line, as the break rule counts it
  std::int64_t line_chars = 0;   // bytes of the input line so far, its line feed included
  std::int64_t line_number = 1;  // the input line, counted from 1
  filter_totals totals;          // what is handed back at the end
};

// Returns true when byte `c` is written as it is rather than replaced.
bool passes(int c, const filter_settings& settings) {
  return c > 31 || c == line_feed || (c == form_feed && settings.keep_form_feeds);
}

// Counts the line feed that ends an input line.
void end_line(filter_state& state) {
  state.column = 0;
  if (state.line_chars > state.totals.longest_line) state.totals.longest_line = state.line_chars;
  state.line_chars = 0;
  ++state.line_number;
}

// Inserts a line feed before the byte that brought the column to the limit.
void insert_break(filter_state& state, text_writer& output, console_stream& console) {
  tell_change(change_kind::line_break, 0, output, console);
  write_byte(output, '\n');
  state.column = 0;
  ++state.totals.break_count;
  print_message(console, line_broken, {number_value(state.line_number)});
}

// Takes one byte through the steps of the rule.
void take_byte(filter_state& state, int c, const filter_settings& rules, text_writer& output,
               console_stream& console) {
  ++state.column;
  ++state.line_chars;
  if (c == line_feed) end_line(state);
  if (c == tab) {
    // A tab is never broken before, and it counts one column more than
    // the spaces it writes.
    write_raw_bytes(output, tab_spaces);
    state.column += tab_width;
    return;
  }
  // The byte that fires the break opens the new line without being
  // counted on it.
  if (state.column >= rules.line_limit) insert_break(state, output, console);
  if (passes(c, rules)) {
    write_byte(output, static_cast<unsigned char>(c));
  } else {
    tell_change(change_kind::replacement, static_cast<unsigned char>(c), output, console);
    write_byte(output, ' ');
    ++state.totals.replace_count;
    print_message(console, byte_replaced,
                  {number_value(state.line_number), byte_value(static_cast<unsigned char>(c))});
  }
}

// Takes the bytes from the reader's block that the steps leave as they
// are, in bulk: bytes above 31, with the breaks that fall among them, and
// line ends. A CR LF pair reaches the steps as one line feed and leaves
// them as the same two bytes, so such bytes are copied in whole spans.
// Stops before any other byte, for take_byte; needs a positive limit,
// under which a line feed is never broken before.
void take_plain_bytes(filter_state& state, text_reader& input, text_writer& output,
                      const filter_settings& rules, console_stream& console) {
  if (input.next == input.limit && !refill_reader(input)) return;
  const std::int64_t limit = rules.line_limit;
  const unsigned char* const end = input.limit;
  const unsigned char* span = input.next;  // start of the bytes not yet copied
  const unsigned char* at = input.next;
  // The counters live in locals here: every byte stored into a buffer
  // could alias the state, which would make the compiler reload it. The
  // line's bytes are kept as their difference from the column, which
  // only a break changes.
  std::int64_t column = state.column;
  std::int64_t line_extra = state.line_chars - state.column;
  std::int64_t line_number = state.line_number;
  std::int64_t longest = state.totals.longest_line;
  const auto copy_span = [&output, &span](const unsigned char* to) {
    write_raw_bytes(output, std::string_view(reinterpret_cast<const char*>(span),
                                             static_cast<std::size_t>(to - span)));
  };
  for (;;) {
    const unsigned char* const control = find_control_byte(at);
    if (column + (control - at) >= limit && control != at) [[unlikely]] {
      // The breaks among the plain bytes: before the first that brings
      // the column to the limit, then before every `limit`-th one after
      // it, since the byte that fires a break counts 0 on its new line.
      for (std::int64_t fires = std::max<std::int64_t>(1, limit - column); fires <= control - at;
           fires = limit) {
        at += fires;
        line_extra += column + fires;
        copy_span(at - 1);
        span = at - 1;
        state.line_number = line_number;
        insert_break(state, output, console);
        column = 0;
      }
    }
    column += control - at;
    at = control;
    if (at == end) break;
    if (*at == carriage_return && at + 1 < end && at[1] == line_feed) {
      at += 2;
    } else if (*at == line_feed) {
      // A bare line feed gets its CR on the way out.
      copy_span(at);
      write_raw_bytes(output, dos_line_end);
      span = ++at;
    } else {
      break;
    }
    const std::int64_t line_chars = column + line_extra + 1;
    longest = line_chars > longest ? line_chars : longest;
    column = 0;
    line_extra = 0;
    ++line_number;
  }
  copy_span(at);
  input.next = at;
  state.column = column;
  state.line_chars = column + line_extra;
  state.line_number = line_number;
  state.totals.longest_line = longest;
}

}  // namespace

void watch_changes(change_watcher watcher) { watcher_of_changes = watcher; }

filter_totals run_filter(text_reader& input, text_writer& output,
                         const filter_settings& settings, console_stream& console) {
  filter_state state;
  // A local copy: the byte stores below could alias the settings, which
  // would make the compiler read them again after every byte.
  const filter_settings rules = settings;
  // Once a write of the output has failed, nothing more of it can be
  // written: the run stops reading, so that an endless input ends too.
  while (!output.failed) {
    if (rules.line_limit > 0) take_plain_bytes(state, input, output, rules, console);
    const int c = read_byte(input);
    if (c == end_of_data) break;
    take_byte(state, c, rules, output, console);
  }
  return state.totals;
}
