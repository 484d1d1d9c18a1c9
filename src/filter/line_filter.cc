#include "filter/line_filter.h"

#include "filter/break_rule.h"
#include "filter/utf8_start.h"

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
  prepared_line break_line = prepare_line(line_broken);       // the report of a break, as last printed
  prepared_line replace_line = prepare_line(byte_replaced);   // the report of a replacement, as last printed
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
  print_prepared(console, state.break_line, state.line_number);
}

// Takes one byte through the steps of the rule.
void take_byte(filter_state& state, int c, const filter_settings& rules, text_writer& output,
               console_stream& console) {
  // A byte that continues a character, where characters are counted,
  // takes no column and counts nothing in the line's length.
  if (!rules.count_characters || takes_character_column(c)) {
    ++state.line_chars;
    if (c == line_feed) {
      end_line(state);
      // A line feed stands before the first column of the line it opens,
      // so that it is broken before only under a limit below 1.
      state.column = -1;
    }
    if (c == tab) {
      // A tab is never broken before, and it counts one column more than
      // the spaces it writes.
      write_raw_bytes(output, tab_spaces);
      state.column += tab_width + 1;
      return;
    }
    // The byte that fires the break opens the new line without being
    // counted on it.
    if (firing_column_byte(state.column, rules.line_limit) == 1) {
      if (!takes_character_column(c)) state.totals.split_character = true;
      insert_break(state, output, console);
    } else {
      ++state.column;
    }
  }
  const bool replaced = !passes(c, rules);
  if (replaced) tell_change(change_kind::replacement, static_cast<unsigned char>(c), output, console);
  write_byte(output, replaced ? ' ' : static_cast<unsigned char>(c));
  if (replaced) {
    ++state.totals.replace_count;
    print_prepared(console, state.replace_line, state.line_number, static_cast<unsigned char>(c));
  }
}

// Takes the plain bytes of the reader's block in bulk, with the breaks
// that fall among them and the line ends between them, through the
// reader's face. Stops before any other byte, for take_byte; needs a
// positive limit, under which a line end is never broken before.
template <bool count_characters>
void take_plain_bytes(filter_state& state, text_reader& input, text_writer& output,
                      const filter_settings& rules, console_stream& console) {
  text_passage passage = begin_passage(input);
  if (passage.at == passage.end) return;
  const std::int64_t limit = rules.line_limit;
  // The counters live in locals here: every byte stored into a buffer
  // could alias the state, which would make the compiler reload it. The
  // line's bytes are kept as their difference from the column, which
  // only a break changes.
  std::int64_t column = state.column;
  std::int64_t line_extra = state.line_chars - state.column;
  std::int64_t line_number = state.line_number;
  std::int64_t longest = state.totals.longest_line;
  bool split = state.totals.split_character;
  for (;;) {
    // Counting characters, the scan for the break finds the run's end too.
    const unsigned char* const run_end = count_characters ? nullptr : plain_run_end(passage.at);
    for (;;) {
      const break_search next = next_break<count_characters>(passage.at, run_end, column, limit);
      column += next.columns;
      passage.at = next.at;
      if (count_characters ? *next.at < 32 : next.at == run_end) [[likely]] break;
      // The run says at its end whether a break split a character.
      if constexpr (!count_characters) split |= !takes_character_column(*next.at);
      copy_taken(passage, output);
      line_extra += column + 1;
      state.line_number = line_number;
      insert_break(state, output, console);
      column = 0;
      ++passage.at;  // the byte that fired, on its new line
    }
    if (!take_line_end(passage, output)) break;
    const std::int64_t line_chars = column + line_extra + 1;
    longest = line_chars > longest ? line_chars : longest;
    column = 0;
    line_extra = 0;
    ++line_number;
  }
  end_passage(passage, input, output);
  state.column = column;
  state.line_chars = column + line_extra;
  state.line_number = line_number;
  state.totals.longest_line = longest;
  state.totals.split_character = split;
}

// Takes a byte order mark at the very start of the data as it is, with
// no column and nothing in the line's length, when characters are
// counted; any other start goes through the steps as usual. An end of
// the data on the way needs no word: the reader gives it again.
void take_byte_order_mark(filter_state& state, text_reader& input, text_writer& output,
                          const filter_settings& rules, console_stream& console) {
  constexpr unsigned char mark[] = {0xEF, 0xBB, 0xBF};
  int seen[3];
  int count = 0;
  bool matches = true;
  while (count < 3 && matches) {
    const int c = read_byte(input);
    if (c == end_of_data) break;
    matches = c == mark[count];
    seen[count++] = c;
  }
  if (matches && count == 3) {
    write_raw_bytes(output, std::string_view(reinterpret_cast<const char*>(mark), 3));
    return;
  }
  for (int i = 0; i < count; ++i) take_byte(state, seen[i], rules, output, console);
}

// Hands a block of the input to the check of its start.
void look_at_start(void* start, const unsigned char* bytes, std::size_t size) {
  look_at_utf8_start(*static_cast<utf8_start*>(start), bytes, size);
}

}  // namespace

void watch_changes(change_watcher watcher) { watcher_of_changes = watcher; }

filter_totals run_filter(text_reader& input, text_writer& output,
                         const filter_settings& settings, console_stream& console) {
  filter_state state;
  // A local copy: the byte stores below could alias the settings, which
  // would make the compiler read them again after every byte.
  const filter_settings rules = settings;
  // The start of the input is checked as its blocks arrive, so that the
  // run can say afterwards whether it was UTF-8 text.
  utf8_start start;
  input.watch = {look_at_start, &start};
  if (rules.count_characters) take_byte_order_mark(state, input, output, rules, console);
  // Once a write of the output has failed, nothing more of it can be
  // written: the run stops reading, so that an endless input ends too.
  while (!output.failed) {
    if (rules.line_limit > 0) {
      // One walk for each way of counting, so that neither asks which it
      // is at every run.
      if (!rules.count_characters) {
        take_plain_bytes<false>(state, input, output, rules, console);
      } else if (characters_in_bulk) {
        take_plain_bytes<true>(state, input, output, rules, console);
      }
    }
    const int c = read_byte(input);
    if (c == end_of_data) break;
    take_byte(state, c, rules, output, console);
  }
  input.watch = {};
  state.totals.start_is_utf8 = utf8_start_is_text(start);
  state.totals.start_is_valid_utf8 = utf8_start_is_valid(start);
  return state.totals;
}
