#include "filter/line_filter.h"

#include "filter/break_rule.h"
#include "filter/clusters.h"
#include "filter/utf8_start.h"

#include <cstring>
#include <string_view>

namespace {

constexpr auto line_broken = to_message("Перенос строки %d\n");
constexpr auto byte_replaced = to_message("Замена в строке %d символа %c\n");

constexpr int line_feed = '\n';
constexpr int tab = '\t';
constexpr int form_feed = 0x0C;
constexpr int tab_width = 8;
constexpr std::string_view tab_spaces = "        ";
// The line end a break inserts, as text mode writes it, in one copy.
constexpr std::string_view inserted_line_end = "\r\n";
static_assert(tab_spaces.size() == tab_width);

// How many bytes of a cluster wait, at most, for the filter to learn
// whether it takes one cell or two; past them it counts as one.
constexpr std::size_t cluster_hold_size = 64;

// Where the code point steps stand, where clusters are counted.
struct cluster_steps {
  cluster_rules rules;                         // where the text stands among clusters
  code_point_bytes sequence;                   // a code point under way
  int cells = 1;                               // cells of the open cluster so far
  bool waiting = false;                        // the break before the open cluster waits on its cells
  std::size_t held_count = 0;                  // bytes of `held` in use
  unsigned char held[cluster_hold_size] = {};  // the bytes of the cluster that waits
};

// The counters of the run.
struct filter_state {
  std::int64_t column = 0;       // position on the output line, as the break rule counts it
  std::int64_t line_chars = 0;   // columns of the input line so far, its line feed included
  std::int64_t line_number = 1;  // the input line, counted from 1
  recent_bytes recent;           // counting bytes, the last of the data before the walk through a block, to tell a split character
  const unsigned char* walk_start = nullptr;  // where that walk started in the block
  filter_totals totals;          // what is handed back at the end
  change_watch watch;            // the settings' watcher, until it wants to hear no more
  cluster_steps clusters;        // where clusters are counted
  prepared_line break_line = prepare_line(line_broken);       // the report of a break, as last printed
  prepared_line replace_line = prepare_line(byte_replaced);   // the report of a replacement, as last printed
};

// Tells the watcher of a change about to be made in the current line, if
// there is one.
void tell_change(filter_state& state, change_kind kind, unsigned char was,
                 const text_writer& output, const console_stream& console) {
  if (state.watch.tell != nullptr) [[unlikely]] {
    if (!state.watch.tell(state.watch.context, {kind, was, state.line_number, output.buffer.used,
                                                 console.out.buffer.used})) {
      state.watch.tell = nullptr;
    }
  }
}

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
  tell_change(state, change_kind::line_break, 0, output, console);
  write_raw_bytes(output, inserted_line_end);
  state.column = 0;
  ++state.totals.break_count;
  print_prepared(console, state.break_line, state.line_number);
}

// Takes one byte through the steps of the rule.
void take_byte(filter_state& state, int c, const filter_settings& rules, text_writer& output,
               console_stream& console) {
  // Counting bytes, a break before this byte splits a character when it
  // continues one that the bytes before began.
  bool inside = false;
  if (!rules.count_characters && !state.totals.split_character) {
    inside = !takes_character_column(c) && inside_character(nullptr, nullptr, state.recent);
    remember_byte(state.recent, static_cast<unsigned char>(c));
  }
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
      if (inside) state.totals.split_character = true;
      insert_break(state, output, console);
    } else {
      ++state.column;
    }
  }
  const bool replaced = !passes(c, rules);
  if (replaced) tell_change(state, change_kind::replacement, static_cast<unsigned char>(c), output, console);
  write_byte(output, replaced ? ' ' : static_cast<unsigned char>(c));
  if (replaced) {
    ++state.totals.replace_count;
    print_prepared(console, state.replace_line, state.line_number, static_cast<unsigned char>(c));
  }
}

// The steps where clusters are counted. A program without the Unicode
// tables (clusters_known) never takes them, and leaves them out.

// Places a cluster of `cells` (1 or 2) on the line: the break falls
// before it when it brings the column to the limit or past it, and it
// then counts `cells` - 1 on the new line.
void place_cluster(filter_state& state, int cells, const filter_settings& rules,
                   text_writer& output, console_stream& console) {
  state.line_chars += cells;
  if (state.column + cells >= rules.line_limit) {
    insert_break(state, output, console);
    state.column = cells - 1;
  } else {
    state.column += cells;
  }
}

// Places the cluster that waits on its cells with `cells`, and writes the
// bytes it held.
void release_held(filter_state& state, int cells, const filter_settings& rules,
                  text_writer& output, console_stream& console) {
  cluster_steps& steps = state.clusters;
  place_cluster(state, cells, rules, output, console);
  write_raw_bytes(output,
                  std::string_view(reinterpret_cast<const char*>(steps.held), steps.held_count));
  steps.held_count = 0;
  steps.waiting = false;
}

// Writes `count` bytes of the open cluster, or holds them while its break
// waits; a cluster too long to hold is placed as one cell.
void put_cluster_bytes(filter_state& state, const unsigned char* bytes, std::size_t count,
                       const filter_settings& rules, text_writer& output, console_stream& console) {
  cluster_steps& steps = state.clusters;
  if (steps.waiting) {
    if (steps.held_count + count <= cluster_hold_size) {
      std::memcpy(steps.held + steps.held_count, bytes, count);
      steps.held_count += count;
      return;
    }
    release_held(state, 1, rules, output, console);
  }
  write_raw_bytes(output, std::string_view(reinterpret_cast<const char*>(bytes), count));
}

// Takes one code point (`value`, of `traits`, in its `count` bytes): a new
// cluster is placed on the line, or waits where its cells decide the
// break; a code point that joins the open cluster may widen it.
void take_code_point(filter_state& state, char32_t value, unsigned char traits,
                     const unsigned char* bytes, std::size_t count, const filter_settings& rules,
                     text_writer& output, console_stream& console) {
  cluster_steps& steps = state.clusters;
  const grapheme_kind before = steps.rules.previous;
  if (starts_cluster(steps.rules, traits)) {
    if (steps.waiting) release_held(state, 1, rules, output, console);
    steps.cells = rules.count_cells ? first_cells(traits) : 1;
    // One cell more would reach the limit: the break waits on whether a
    // later code point makes the cluster two cells.
    if (rules.count_cells && steps.cells == 1 && state.column + 2 == rules.line_limit) {
      steps.waiting = true;
    } else if (steps.cells > 0) {
      place_cluster(state, steps.cells, rules, output, console);
    }
  } else if (rules.count_cells && steps.cells == 1 && widens_cluster(value, traits, before)) {
    steps.cells = 2;
    if (steps.waiting) {
      release_held(state, 2, rules, output, console);
    } else {
      ++state.column;
      ++state.line_chars;
    }
  }
  put_cluster_bytes(state, bytes, count, rules, output, console);
}

// Takes the sequence under way as one code point of `traits`.
void take_sequence(filter_state& state, unsigned char traits, const filter_settings& rules,
                   text_writer& output, console_stream& console) {
  code_point_bytes& sequence = state.clusters.sequence;
  take_code_point(state, traits == 0 ? 0 : sequence.value, traits, sequence.bytes, sequence.count,
                  rules, output, console);
  sequence.count = 0;
}

// Ends what the code point steps hold: a sequence cut short is a code
// point of property Other, and a cluster that waits takes one cell.
[[maybe_unused]] void finish_clusters(filter_state& state, const filter_settings& rules,
                                      text_writer& output, console_stream& console) {
  if (state.clusters.sequence.count != 0) take_sequence(state, 0, rules, output, console);
  if (state.clusters.waiting) release_held(state, 1, rules, output, console);
}

// Takes one byte where clusters are counted: a byte from 80h to BFh that
// continues no valid sequence rides along with the code point before it,
// a lead byte that starts none is a code point of property Other, and a
// byte below 32 is a cluster of its own, through the steps of the rule.
[[maybe_unused]] void take_cluster_byte(filter_state& state, int c, const filter_settings& rules,
                                        text_writer& output, console_stream& console) {
  cluster_steps& steps = state.clusters;
  const auto b = static_cast<unsigned char>(c);
  if (steps.sequence.count != 0) {
    const utf8_step step = c >= 0x80 && c <= 0xBF ? continue_sequence(steps.sequence, b)
                                                  : utf8_step::refused;
    if (step == utf8_step::more) return;
    if (step == utf8_step::complete) {
      take_sequence(state, code_point_traits(steps.sequence.value), rules, output, console);
      return;
    }
    take_sequence(state, 0, rules, output, console);
  }
  if (c < 32) {
    if (steps.waiting) release_held(state, 1, rules, output, console);
    take_byte(state, c, rules, output, console);
    steps.rules = {};  // every cluster ends after a control
  } else if (c < 0x80) {
    take_code_point(state, b, code_point_traits(b), &b, 1, rules, output, console);
  } else if (c <= 0xBF) {
    put_cluster_bytes(state, &b, 1, rules, output, console);
  } else if (start_sequence(steps.sequence, b) == utf8_step::complete) {
    take_sequence(state, 0, rules, output, console);
  }
}

// Returns true when the bulk walk may take the next bytes where clusters
// are counted: no code point is under way, no cluster waits, and the code
// point before joins no plain one after it.
[[maybe_unused]] bool cluster_walk_may_start(const cluster_steps& steps) {
  return steps.sequence.count == 0 && !steps.waiting && steps.rules.previous != kind_prepend;
}

// Takes one byte through the steps that the run counts by.
void take_next_byte(filter_state& state, int c, const filter_settings& rules, text_writer& output,
                    console_stream& console) {
  if constexpr (clusters_known) {
    if (rules.count_characters) {
      take_cluster_byte(state, c, rules, output, console);
      return;
    }
  }
  take_byte(state, c, rules, output, console);
}

// The counters of a bulk walk, kept in the walk's locals while it runs:
// every byte stored into a buffer could alias the state, which would make
// the compiler reload them. The line's columns are kept as their
// difference from the column, which only a break changes.
struct walk_counters {
  std::int64_t column;       // position on the output line, as the break rule counts it
  std::int64_t line_extra;   // columns of the input line so far, less `column`
  std::int64_t line_number;  // the input line, counted from 1
  std::int64_t longest;      // most columns in one ended input line, its line feed included
};

// Returns the state's counters, for a walk to keep while it runs.
walk_counters begin_walk(const filter_state& state) {
  return {state.column, state.line_chars - state.column, state.line_number,
          state.totals.longest_line};
}

// Puts the counters of a walk back into the state.
void end_walk(filter_state& state, const walk_counters& walk) {
  state.column = walk.column;
  state.line_chars = walk.column + walk.line_extra;
  state.line_number = walk.line_number;
  state.totals.longest_line = walk.longest;
}

// Inserts a line break before the byte at `passage.at`, the bytes before
// it copied out first; the column is the caller's to set on the new line.
void break_walk(filter_state& state, walk_counters& walk, text_passage& passage,
                text_writer& output, console_stream& console) {
  copy_taken(passage, output);
  walk.line_extra += walk.column + 1;
  state.line_number = walk.line_number;
  insert_break(state, output, console);
}

// Returns true, with the line counted as ended, when the input's line end
// stands at `passage.at` and is taken (take_line_end); false, taking
// nothing, before any other byte below 32 and at the block's end.
bool take_walked_line_end(walk_counters& walk, text_passage& passage, text_writer& output) {
  if (!take_line_end(passage, output)) return false;
  const std::int64_t line_chars = walk.column + walk.line_extra + 1;
  walk.longest = line_chars > walk.longest ? line_chars : walk.longest;
  walk.column = 0;
  walk.line_extra = 0;
  ++walk.line_number;
  return true;
}

// Takes the tab at `passage.at`, the bytes before it copied out first,
// as take_byte does: it is never broken before, writes eight spaces,
// counts one column more than those on the line, and one in the line's
// length.
void take_walked_tab(walk_counters& walk, text_passage& passage, text_writer& output) {
  copy_taken(passage, output);
  write_raw_bytes(output, tab_spaces);
  walk.column += tab_width + 1;
  walk.line_extra -= tab_width;
  passage.uncopied = ++passage.at;
}

// Takes the plain bytes of the reader's block in bulk, with the breaks
// that fall among them and the line ends and tabs between them, through
// the reader's face. Stops before any other byte, for take_byte; needs a
// positive limit, under which a line end is never broken before.
template <bool count_characters>
void take_plain_bytes(filter_state& state, text_reader& input, text_writer& output,
                      const filter_settings& rules, console_stream& console) {
  text_passage passage = begin_passage(input);
  if (passage.at == passage.end) return;
  // A byte below 32 that ends no line, where the walk would begin, goes
  // to take_byte at once: a text of such bytes costs no walk for each.
  if (*passage.at < 32 && no_line_end_at(passage)) [[unlikely]] return;
  // Kept in the state, not in a local: it is looked at only where a break
  // falls before a byte that may continue a character.
  state.walk_start = passage.at;
  const std::int64_t limit = rules.line_limit;
  walk_counters walk = begin_walk(state);
  bool split = state.totals.split_character;
  for (;;) {
    // Counting characters, the scan for the break finds the run's end too.
    const unsigned char* const run_end = count_characters ? nullptr : plain_run_end(passage.at);
    for (;;) {
      const break_search next =
          next_break<count_characters>(passage.at, run_end, walk.column, limit);
      walk.column += next.columns;
      passage.at = next.at;
      if (count_characters ? *next.at < 32 : next.at == run_end) [[likely]] break;
      // The run says at its end whether a break split a character: one
      // whose first bytes stand before the break, so that a byte from 80h
      // to BFh in a text that is no UTF-8 there splits nothing.
      if constexpr (!count_characters) {
        // Once one split is known, no further break needs a look.
        if (!split && !takes_character_column(*next.at)) {
          split = inside_character(next.at, state.walk_start, state.recent);
        }
      }
      break_walk(state, walk, passage, output, console);
      walk.column = 0;
      ++passage.at;  // the byte that fired, on its new line
    }
    if (!take_walked_line_end(walk, passage, output)) {
      if (!tabs_in_bulk || *passage.at != tab) break;
      take_walked_tab(walk, passage, output);
    }
  }
  end_passage(passage, input, output);
  if constexpr (!count_characters) {
    if (!split) remember_bytes(state.recent, state.walk_start, passage.at);
  }
  end_walk(state, walk);
  state.totals.split_character = split;
}

// Takes the bytes of the reader's block in bulk where clusters are
// counted (with `cells`): runs of plain bytes as take_plain_bytes does,
// each byte that takes a column a cluster of one cell, and between them
// each code point whose lead byte stops that scan, through the cluster
// rules, read whole from the block. Stops, for the code point steps,
// before a byte below 32 other than a line end, a code point cut by the
// block's end or of no valid sequence, a prepended mark, and, counting
// cells, a cluster that brings the line to one cell short of the limit,
// which may yet take two; needs a positive limit. Kept out of line, so
// that the compiler gives it and the walk over plain bytes each their own
// registers, and neither walk costs the other instructions.
template <bool cells>
[[gnu::noinline]] void take_cluster_runs(filter_state& state, text_reader& input,
                                         text_writer& output, const filter_settings& rules,
                                         console_stream& console) {
  text_passage passage = begin_passage(input);
  if (passage.at == passage.end) return;
  const std::int64_t limit = rules.line_limit;
  // As in take_plain_bytes, the counters live in locals.
  walk_counters walk = begin_walk(state);
  cluster_rules clusters = state.clusters.rules;
  int open_cells = state.clusters.cells;
  // Puts a line end before the cluster at `passage.at`, of `width` cells.
  const auto break_before = [&](int width) {
    break_walk(state, walk, passage, output, console);
    walk.column = width - 1;
  };
  // Takes the code point at `passage.at`, and those that follow it while
  // lead bytes follow, through the cluster rules; returns false, taking
  // nothing more, before one that the code point steps must take.
  const auto take_code_points = [&] {
    do {
      char32_t value = 0;
      const int length = sequence_in_block(passage.at, value);
      if (length == 0) return false;
      const unsigned char traits = code_point_traits(value);
      if (kind_of(traits) == kind_prepend) return false;
      const grapheme_kind before = clusters.previous;
      // A code point of break property Other, no pictograph, starts a
      // cluster after anything but a prepended mark, which never stands
      // here: known without the rules, as for most of a text of
      // ideographs. The rules are asked on a copy, so that the walk's own
      // stays out of memory.
      cluster_rules after{kind_other};
      const bool plain_kind = (traits & (kind_bits | pictographic)) == 0;
      if (!plain_kind) after = clusters;
      if (plain_kind || starts_cluster(after, traits)) {
        const int width = cells ? first_cells(traits) : 1;
        if (cells && width == 1 && walk.column + 2 == limit) return false;
        clusters = after;
        if (width > 0) {
          if (walk.column + width >= limit) {
            break_before(width);
          } else {
            walk.column += width;
          }
        }
        open_cells = width;
      } else {
        clusters = after;
        if (cells && open_cells == 1 && widens_cluster(value, traits, before)) {
          open_cells = 2;
          ++walk.column;
        }
      }
      passage.at += length;
    } while (*passage.at >= 0xC0);
    return true;
  };
  for (;;) {
    const break_search next =
        next_cluster_break<cells>(passage.at, walk.column, cells ? limit - 1 : limit);
    walk.column += next.columns;
    if (next.columns > 0) {
      clusters = {kind_other};
      open_cells = 1;
    }
    passage.at = next.at;
    const unsigned char b = *passage.at;
    if (b < 32) {
      if (!take_walked_line_end(walk, passage, output)) break;
      clusters = {kind_lf};
      continue;
    }
    if (!stops_cluster_walk<cells>(b)) {
      // The byte that fires the break, or, counting cells, may be the one
      // that brings the line to one cell short of the limit: its cluster
      // takes one cell unless a code point that joins it makes two,
      // which only a code point whose lead byte stops the walk can do.
      // Where that, or the block's end, follows, the code point steps
      // take it.
      if (cells && walk.column + 2 == limit) {
        // A CR, which the reader drops, ends no cluster: what follows it
        // may still join this one.
        const unsigned char* follows = passage.at + 1;
        while ((*follows & 0xC0) == 0x80 || *follows == '\r') ++follows;
        if (*follows < 32 ? follows == passage.end : stops_cluster_walk<cells>(*follows)) break;
        ++walk.column;
      } else {
        break_before(1);
      }
      ++passage.at;
      clusters = {kind_other};
      open_cells = 1;
      continue;
    }
    if (!take_code_points()) break;
  }
  end_passage(passage, input, output);
  end_walk(state, walk);
  state.clusters.rules = clusters;
  state.clusters.cells = open_cells;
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
  for (int i = 0; i < count; ++i) take_next_byte(state, seen[i], rules, output, console);
}

// Hands a block of the input to the check of its start.
void look_at_start(void* start, const unsigned char* bytes, std::size_t size) {
  look_at_utf8_start(*static_cast<utf8_start*>(start), bytes, size);
}

}  // namespace

filter_totals run_filter(text_reader& input, text_writer& output,
                         const filter_settings& settings, console_stream& console) {
  filter_state state;
  state.watch = settings.watch;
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
      } else if constexpr (clusters_known) {
        if (cluster_walk_may_start(state.clusters)) {
          if (rules.count_cells) {
            take_cluster_runs<true>(state, input, output, rules, console);
          } else {
            take_cluster_runs<false>(state, input, output, rules, console);
          }
        }
      } else if (characters_in_bulk) {
        take_plain_bytes<true>(state, input, output, rules, console);
      }
    }
    const int c = read_byte(input);
    if (c == end_of_data) break;
    take_next_byte(state, c, rules, output, console);
  }
  if constexpr (clusters_known) {
    if (rules.count_characters) finish_clusters(state, rules, output, console);
  }
  input.watch = {};
  state.totals.start_is_utf8 = utf8_start_is_text(start);
  state.totals.start_is_valid_utf8 = utf8_start_is_valid(start);
  // Counting characters, a start that is no UTF-8 did not fit; counting
  // bytes, a break inside a character of what is UTF-8 text did not.
  if (rules.count_characters ? !state.totals.start_is_valid_utf8
                             : state.totals.split_character && state.totals.start_is_utf8) {
    state.totals.fit = rules.count_characters ? text_fit::not_utf8_text : text_fit::split_in_plain_run;
  }
  return state.totals;
}
