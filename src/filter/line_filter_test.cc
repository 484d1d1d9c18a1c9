#include "filter/line_filter.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "memory_run.h"
#include "test_support.h"

namespace {

// Returns the console line for a break in input line `n`.
std::string broke(std::int64_t n) {
  return test::dos(test::cp866("Перенос строки " + std::to_string(n) + "\n"));
}

// Returns the console line for byte `c` replaced in input line `n`.
std::string replaced(std::int64_t n, char c) {
  return test::dos(test::cp866("Замена в строке " + std::to_string(n) + " символа ") + c +
                   "\n");
}

struct filter_case {
  const char* name;          // what the case shows
  std::string input;         // bytes as the reader delivers them
  std::int16_t limit;        // line_limit
  bool keep_form_feeds;      // the S flag
  std::string output;        // bytes the filter writes, before CR LF translation
  std::string console;       // every message the filter prints
  filter_totals totals;      // what it returns
  bool count_characters = false;  // --utf8
};

using test::filter_run;

// Returns the result of filtering `input`; see test::run_in_memory.
filter_run run(const std::string& input, std::int16_t limit, bool keep_form_feeds,
               std::size_t block = 0, std::size_t buffer = writer_block_size,
               std::size_t thread_block = 0, bool count_characters = false) {
  return test::run_in_memory(input, limit, keep_form_feeds, block, buffer, thread_block,
                             count_characters);
}


// Names the case in test output instead of dumping its bytes.
void PrintTo(const filter_case& c, std::ostream* out) { *out << c.name; }

class filter_rule : public ::testing::TestWithParam<filter_case> {};

const std::string eight = "        ";

INSTANTIATE_TEST_SUITE_P(
    Filter, filter_rule,
    ::testing::Values(
        filter_case{"empty_input", "", 10, false, "", "", {0, 0, 0}},
        filter_case{"last_line_without_line_feed_not_measured", "abc", 10, false, "abc", "",
                    {0, 0, 0}},
        filter_case{"two_line_feeds", "\n\n", 10, false, "\n\n", "", {0, 0, 1}},
        filter_case{"bel_replaced", "ab\ac\n", 10, false, "ab c\n", replaced(1, '\a'), {0, 1, 5}},
        filter_case{"form_feed_replaced_without_flag", "ab\fc\n", 10, false, "ab c\n",
                    replaced(1, '\f'), {0, 1, 5}},
        filter_case{"form_feed_kept_with_flag", "ab\fc\n", 10, true, "ab\fc\n", "", {0, 0, 5}},
        filter_case{"form_feed_counts_a_column", "a\fbc", 3, true, "a\f\nbc", broke(1), {1, 0, 0}},
        filter_case{"form_feed_keeps_the_line_number", "\n\f\a", 10, true, "\n\f ",
                    replaced(2, '\a'), {0, 1, 1}},
        filter_case{"nul_replaced_and_shown_raw", std::string("a\0b\n", 4), 10, false, "a b\n",
                    replaced(1, '\0'), {0, 1, 4}},
        filter_case{"esc_and_unit_separator", "\x1b\x1f\n", 10, false, "  \n",
                    replaced(1, '\x1b') + replaced(1, '\x1f'), {0, 2, 3}},
        // A0h after 80h and 7Fh continues no character: nothing is split.
        filter_case{"high_bytes_pass_and_count", "\x7f\x80\xa0\xff", 3, false,
                    "\x7f\x80\n\xa0\xff", broke(1), {1, 0, 0, false}},
        filter_case{"limit_3_cuts_2_3_2", "abcdefg", 3, false, "ab\ncde\nfg", broke(1) + broke(1),
                    {2, 0, 0}},
        filter_case{"exact_length_breaks_before_last", "abcdefghij", 10, false, "abcdefghi\nj",
                    broke(1), {1, 0, 0}},
        filter_case{"eighty_bytes_limit_eighty", std::string(80, 'w') + "\n", 80, false,
                    std::string(79, 'w') + "\nw\n", broke(1), {1, 0, 81}},
        filter_case{"limit_1_breaks_before_every_byte", "ab\n", 1, false, "\na\nb\n",
                    broke(1) + broke(1), {2, 0, 3}},
        filter_case{"line_feed_never_breaks", "ab\ncd\n", 3, false, "ab\ncd\n", "", {0, 0, 3}},
        filter_case{"break_counts_input_lines", "abcd\nefgh\n", 3, false, "ab\ncd\nef\ngh\n",
                    broke(1) + broke(2), {2, 0, 5}},
        filter_case{"tab_is_eight_spaces_and_nine_columns", "\tX\n", 5, false,
                    eight + "\nX\n", broke(1), {1, 0, 3}},
        filter_case{"tab_is_never_broken_before", "a\tb\n", 4, false, "a" + eight + "\nb\n",
                    broke(1), {1, 0, 4}},
        filter_case{"tab_is_eight_spaces_anywhere", "abc\td\t\n", 100, false,
                    "abc" + eight + "d" + eight + "\n", "", {0, 0, 7}},
        filter_case{"break_then_replacement_on_one_byte", "ab\a", 3, false, "ab\n ",
                    broke(1) + replaced(1, '\a'), {1, 1, 0}},
        filter_case{"negative_limit_breaks_before_all_but_tabs", "ab\n", -1, false,
                    "\na\nb\n\n", broke(1) + broke(1) + broke(2), {3, 0, 3}},
        filter_case{"negative_limit_and_tab", "\t\n", -5, false, eight + "\n\n", broke(2),
                    {1, 0, 2}},
        // Counting bytes, a break may fall before a byte that continues a
        // UTF-8 character, and the run knows it did.
        filter_case{"bytes_split_a_character", "яa", 2, false, "\xD1\n\x8F" "a", broke(1),
                    {1, 0, 0, true}},
        filter_case{"bytes_split_the_last_byte_of_three", "€", 3, false, "\xE2\x82\n\xAC",
                    broke(1), {1, 0, 0, true}},
        filter_case{"bytes_split_four_after_the_lead", "😀", 2, false, "\xF0\n\x9F\x98\n\x80",
                    broke(1) + broke(1), {2, 0, 0, true}},
        // A byte from 80h to BFh after a whole character, or with no lead
        // byte close enough before it, is no part of one.
        filter_case{"bytes_after_a_whole_character_split_none", "т\xA0\xA0", 3, false,
                    "т\n\xA0\xA0", broke(1), {1, 0, 0, false}},
        filter_case{"bytes_after_four_continuations_split_none", "\xE2\x82\xAC\x82\x82", 5, false,
                    "\xE2\x82\xAC\x82\n\x82", broke(1), {1, 0, 0, false}},
        filter_case{"bytes_after_a_bad_lead_split_none", "\xC0\x80", 2, false, "\xC0\n\x80",
                    broke(1), {1, 0, 0, false}},
        filter_case{"bytes_break_before_leading_bytes", "aяb", 2, false, "a\nя\nb",
                    broke(1) + broke(1), {2, 0, 0, false}},
        // Counting characters (--utf8): bytes 80h to BFh take no column.
        filter_case{"two_byte_characters_whole", "Привет\n", 4, false, "При\nвет\n", broke(1),
                    {1, 0, 7}, true},
        filter_case{"three_byte_characters_whole", "€€€€€", 3, false, "€€\n€€€", broke(1),
                    {1, 0, 0}, true},
        filter_case{"four_byte_characters_whole", "😀😀😀\n", 2, false, "😀\n😀😀\n", broke(1),
                    {1, 0, 4}, true},
        filter_case{"longest_line_in_characters", "ящик\nab\n", 80, false, "ящик\nab\n", "",
                    {0, 0, 5}, true},
        filter_case{"limit_1_breaks_before_every_character", "яю\n", 1, false, "\nя\nю\n",
                    broke(1) + broke(1), {2, 0, 3}, true},
        filter_case{"negative_limit_keeps_characters_whole", "яю\n", -1, false, "\nя\nю\n\n",
                    broke(1) + broke(1) + broke(2), {3, 0, 3}, true},
        filter_case{"byte_order_mark_takes_no_column", "\xEF\xBB\xBF" "abc\n", 3, false,
                    "\xEF\xBB\xBF" "ab\nc\n", broke(1), {1, 0, 4}, true},
        filter_case{"byte_order_mark_never_broken_before", "\xEF\xBB\xBF" "a\n", -1, false,
                    "\xEF\xBB\xBF\na\n\n", broke(1) + broke(2), {2, 0, 2}, true},
        filter_case{"byte_order_mark_alone", "\xEF\xBB\xBF", 1, false, "\xEF\xBB\xBF", "", {0, 0, 0},
                    true},
        filter_case{"byte_order_mark_later_takes_a_column", "a\xEF\xBB\xBF", 2, false,
                    "a\n\xEF\xBB\xBF", broke(1), {1, 0, 0}, true},
        filter_case{"half_a_mark_takes_a_column", "\xEF\xBBx", 1, false, "\n\xEF\xBB\nx",
                    broke(1) + broke(1), {2, 0, 0}, true},
        filter_case{"mark_cut_by_ctrl_z", "\xEF\xBB\x1A\xBF", -1, false, "\n\xEF\xBB", broke(1),
                    {1, 0, 0}, true},
        filter_case{"stray_continuations_take_no_column", "\x80\xBF" "ab\n", 2, false,
                    "\x80\xBF" "a\nb\n", broke(1), {1, 0, 3}, true},
        filter_case{"invalid_leading_bytes_take_a_column", "\xC0\xF5\xFF\xC1", 2, false,
                    "\xC0\n\xF5\xFF\n\xC1", broke(1) + broke(1), {2, 0, 0}, true},
        filter_case{"tab_among_characters", "я\tя\n", 4, false, "я" + eight + "\nя\n", broke(1),
                    {1, 0, 4}, true},
        filter_case{"control_among_characters", "я\aя\fя\n", 10, true, "я я\fя\n",
                    replaced(1, '\a'), {0, 1, 6}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(filter_rule, WritesReportsAndCounts) {
  const filter_case& c = GetParam();
  // The same bytes as a DOS file, and with lone CRs everywhere; small
  // blocks and buffers put their edges inside every run of bytes, and
  // write-behind threads take over the output and the console or not.
  for (const std::string& file : {c.input, test::dos(c.input), test::with_carriage_returns(c.input)}) {
    for (const std::size_t block : {0, 1, 2, 3, 7}) {
      for (const std::size_t thread_block : {0, 3}) {
        const filter_run result = run(file, c.limit, c.keep_form_feeds, block, block + 1,
                                      thread_block, c.count_characters);
        const std::string where = "block " + std::to_string(block) + ", thread block " +
                                  std::to_string(thread_block) + ", file " +
                                  ::testing::PrintToString(file);
        EXPECT_EQ(result.output, test::dos(c.output)) << where;
        EXPECT_EQ(result.console, c.console) << where;
        EXPECT_EQ(result.totals.break_count, c.totals.break_count) << where;
        EXPECT_EQ(result.totals.replace_count, c.totals.replace_count) << where;
        EXPECT_EQ(result.totals.longest_line, c.totals.longest_line) << where;
        EXPECT_EQ(result.totals.split_character, c.totals.split_character) << where;
      }
    }
  }
}

TEST(FilterCounters, LineNumbersAndCountsPass16Bits) {
  std::string input;
  for (int i = 0; i < 40000; ++i) input += "x\a\n";
  const filter_run result = run(input, 100, false);
  EXPECT_EQ(result.totals.replace_count, 40000);
  const std::string last = replaced(40000, '\a');
  ASSERT_GE(result.console.size(), last.size());
  EXPECT_EQ(result.console.substr(result.console.size() - last.size()), last);
}

TEST(FilterCounters, ManyTabsStillBreakTheLine) {
  // 4000 tabs count 36000 columns, past what 16 bits hold.
  const filter_run result = run(std::string(4000, '\t') + "X\n", 32767, false);
  EXPECT_EQ(result.output, test::dos(std::string(32000, ' ') + "\nX\n"));
  EXPECT_EQ(result.totals.break_count, 1);
}

TEST(FilterCounters, LongestLineOfMoreThan32767Bytes) {
  const filter_run result = run(std::string(70000, 'y') + "\n", 32767, false);
  EXPECT_EQ(result.totals.longest_line, 70001);
  EXPECT_EQ(result.totals.break_count, 2);
}

// What a watcher of changes heard, with where each change stands in the
// output and the console once the bytes already written out are added.
struct heard_change {
  change_kind kind;
  unsigned char was;
  std::int64_t line_number;
  std::size_t output_at;
  std::size_t console_at;
};
struct watched_run {
  std::string output;
  std::string console;
  std::vector<heard_change> heard;
  filter_totals totals;
};

// Notes a change in the run `context`.
bool note_change(void* context, const change_event& change) {
  watched_run* const run = static_cast<watched_run*>(context);
  run->heard.push_back({change.kind, change.was, change.line_number,
                        run->output.size() + change.output_collected,
                        run->console.size() + change.console_collected});
  return true;
}

// Runs the filter on `input` with a watcher of changes, the streams
// collecting `buffer` bytes at a time and the input coming in `block`s.
void run_watched(watched_run& run, const std::string& input, std::int16_t limit,
                 std::size_t block, std::size_t buffer) {
  test::memory_input source{input, block};
  text_reader reader = test::memory_reader(source);
  text_writer output = test::memory_writer(&run.output, buffer);
  console_stream console = test::memory_console(&run.console, buffer);
  filter_settings settings{limit, false, false, false, {note_change, &run}};
  run.totals = run_filter(reader, output, settings, console);
  close_writer(output);
  close_writer(console.out);
}

// A watcher that wants no more hears no more, and the run is the same;
// a run whose settings name no watcher tells none, even after one that did.
int heard_before_enough = 0;
bool hear_two(void*, const change_event&) { return ++heard_before_enough < 2; }

TEST(ChangeWatcher, HearsNoMoreOnceItSaysEnoughAndOnlyInItsOwnRun) {
  const std::string input = "abcdefghij\a\n";  // breaks at 3, 6 and 9, a replacement
  std::string watched_output;
  std::string watched_console;
  {
    test::memory_input source{input, 0};
    text_reader reader = test::memory_reader(source);
    text_writer output = test::memory_writer(&watched_output, writer_block_size);
    console_stream console = test::memory_console(&watched_console, writer_block_size);
    const filter_totals totals = run_filter(reader, output, {3, false, false, false, {hear_two, nullptr}}, console);
    close_writer(output);
    close_writer(console.out);
    EXPECT_EQ(totals.break_count, 3);
    EXPECT_EQ(totals.replace_count, 1);
  }
  EXPECT_EQ(heard_before_enough, 2);
  std::string plain_output;
  std::string plain_console;
  {
    test::memory_input source{input, 0};
    text_reader reader = test::memory_reader(source);
    text_writer output = test::memory_writer(&plain_output, writer_block_size);
    console_stream console = test::memory_console(&plain_console, writer_block_size);
    run_filter(reader, output, {3, false, false, false, {}}, console);
    close_writer(output);
    close_writer(console.out);
  }
  EXPECT_EQ(heard_before_enough, 2);
  EXPECT_EQ(watched_output, plain_output);
  EXPECT_EQ(watched_console, plain_console);
}

TEST(ChangeWatcher, HearsEachChangeWhereItStandsInTheOutputAndTheConsole) {
  // Hand-counted places first: breaks at 2 and 7 of "ab\r\ncde\r\nfg\r\n",
  // the bell's space at 1 of "x \r\n".
  struct placed_case {
    const char* name;
    std::string input;
    std::int16_t limit;
    std::vector<std::size_t> output_at;
  };
  const placed_case placed[] = {
      {"two breaks", "abcdefg\n", 3, {2, 7}},
      {"a replacement", "x\a\n", 80, {1}},
      {"a break before every byte, the line feed too, under a negative limit", "ab\n", -1, {0, 3, 6}},
      {"a tab is never broken before", "\t\tx\n", 4, {16}},
  };
  for (const placed_case& c : placed) {
    watched_run run;
    run_watched(run, c.input, c.limit, 0, writer_block_size);
    std::vector<std::size_t> at;
    for (const heard_change& change : run.heard) at.push_back(change.output_at);
    EXPECT_EQ(at, c.output_at) << c.name << ": " << run.output;
  }

  // Then every change of a longer text, through buffers and blocks small
  // enough that many fall across their edges: each is where the output
  // has its inserted line end or its space, and where the console has its
  // line, in the order and number the totals count.
  std::string input;
  for (int i = 0; i < 300; ++i) input += "abcdefghij\tk\al\x1bm" + std::string(i % 23, 'z') + "\r\n";
  for (const std::size_t buffer : {std::size_t{7}, std::size_t{64}, writer_block_size}) {
    for (const std::size_t block : {std::size_t{0}, std::size_t{5}}) {
      watched_run run;
      run_watched(run, input, 9, block, buffer);
      const std::string where = "buffer " + std::to_string(buffer) + ", block " + std::to_string(block);
      ASSERT_EQ(static_cast<std::int64_t>(run.heard.size()),
                run.totals.break_count + run.totals.replace_count) << where;
      std::size_t last_output = 0;
      std::size_t last_console = 0;
      for (const heard_change& change : run.heard) {
        ASSERT_LT(change.output_at, run.output.size()) << where;
        EXPECT_GE(change.output_at, last_output) << where;
        if (&change != &run.heard.front()) {
          EXPECT_GT(change.console_at, last_console) << where;
        }
        last_output = change.output_at;
        last_console = change.console_at;
        const std::string told = run.console.substr(change.console_at, 40);
        // The line the change is told in is the one the console names.
        const std::string break_told = test::cp866("Перенос строки ");
        const std::string line_told = test::cp866("Замена в строке ");
        const std::size_t number_at =
            (change.kind == change_kind::line_break ? break_told : line_told).size();
        EXPECT_EQ(std::to_string(change.line_number),
                  told.substr(number_at, told.find_first_not_of("0123456789", number_at) - number_at))
            << where;
        if (change.kind == change_kind::line_break) {
          EXPECT_EQ(run.output.substr(change.output_at, 2), "\r\n") << where;
          EXPECT_TRUE(told.starts_with(break_told)) << where;
        } else {
          EXPECT_EQ(run.output[change.output_at], ' ') << where;
          EXPECT_TRUE(told.starts_with(line_told)) << where;
          const std::size_t end = told.find('\r');
          ASSERT_NE(end, std::string::npos) << where;
          EXPECT_EQ(static_cast<unsigned char>(told[end - 1]), change.was) << where;
        }
      }
    }
  }
}

}  // namespace
