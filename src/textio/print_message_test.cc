#include "textio/print_message.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "memory_streams.h"
#include "test_support.h"
#include "textio/console_devices.h"

namespace {

// Returns what print_message writes for `message` and `values`.
template <std::size_t N>
std::string printed(const message_text<N>& message,
                    std::initializer_list<message_value> values = {}) {
  std::string sink;
  console_stream console = test::memory_console(&sink, 7);  // a small buffer: values straddle its edges
  print_message(console, message, values);
  flush_writer(console.out);
  return sink;
}

constexpr auto plain = to_message("plain\n");
constexpr auto no_line_feed = to_message("no line feed !");
constexpr auto line_feeds = to_message("\nA\n\n");
constexpr auto one_text = to_message("file %s !\n");
constexpr auto bracketed = to_message("[%s]");
constexpr auto one_number = to_message("=%d");
constexpr auto two_numbers = to_message("%d and %d.");
constexpr auto number_then_byte = to_message("line %d char %c\n");
constexpr auto one_byte = to_message("char %c!");
constexpr auto russian = to_message("Файл %s!");
constexpr auto not_placeholders = to_message("100% sure %x, ends in %");
constexpr auto at_the_edges = to_message("%d%s");

TEST(PrintMessage, WritesDosLineEnds) {
  EXPECT_EQ(printed(plain), "plain\r\n");
  EXPECT_EQ(printed(no_line_feed), "no line feed !");
  EXPECT_EQ(printed(line_feeds), "\r\nA\r\n\r\n");
}

TEST(PrintMessage, FillsTextPlaceholdersInTextMode) {
  EXPECT_EQ(printed(one_text, {text_value("1C:\\A.TXT")}), "file 1C:\\A.TXT !\r\n");
  EXPECT_EQ(printed(bracketed, {text_value("")}), "[]");
  EXPECT_EQ(printed(bracketed, {text_value("a\nb")}), "[a\r\nb]");
  EXPECT_EQ(printed(russian, {text_value("\x80\xff")}),
            test::cp866("Файл ") + "\x80\xff" + "!");
}

TEST(PrintMessage, FillsNumbersInSignedDecimal) {
  struct number_case {
    std::int64_t value;
    const char* expected;
  };
  for (const number_case& c : {number_case{64, "=64"}, number_case{-5, "=-5"},
                               number_case{0, "=0"}, number_case{40000, "=40000"},
                               number_case{std::numeric_limits<std::int64_t>::min(),
                                           "=-9223372036854775808"},
                               number_case{std::numeric_limits<std::int64_t>::max(),
                                           "=9223372036854775807"}}) {
    EXPECT_EQ(printed(one_number, {number_value(c.value)}), c.expected);
  }
  EXPECT_EQ(printed(two_numbers, {number_value(3), number_value(-7)}), "3 and -7.");
}

TEST(PrintMessage, FillsBytesRaw) {
  EXPECT_EQ(printed(number_then_byte, {number_value(2), byte_value(7)}), "line 2 char \a\r\n");
  EXPECT_EQ(printed(one_byte, {byte_value(0)}), std::string("char \0!", 7));
  EXPECT_EQ(printed(one_byte, {byte_value(27)}), "char \x1b!");
}

TEST(PrintMessage, OnlyPercentWithSDOrCIsAPlaceholder) {
  EXPECT_EQ(not_placeholders.placeholders, 0u);
  EXPECT_EQ(printed(not_placeholders), "100% sure %x, ends in %");
  EXPECT_EQ(printed(at_the_edges, {number_value(1), text_value("x")}), "1x");
}

TEST(PrintMessage, OnATerminalShowsTextInItsCharsetNamesRawAndControlsAsCarets) {
  std::string sink;
  console_stream console = test::memory_console(&sink, 5);
  const std::unique_ptr<terminal_charset> utf8 = test::utf8_terminal_table();
  ASSERT_NE(utf8, nullptr);
  console.devices->report.terminal = true;
  console.devices->report.charset = utf8.get();
  console.shown_at_once = true;
  print_message(console, russian, {text_value("\xd0\xaf.txt")});
  print_message(console, number_then_byte, {number_value(3), byte_value(27)});
  print_message(console, one_byte, {byte_value(0)});
  print_message(console, one_byte, {byte_value('x')});
  flush_writer(console.out);
  EXPECT_EQ(sink, "Файл \xd0\xaf.txt!line 3 char ^[\r\nchar ^@!char x!");
}

TEST(PrintMessage, ShowsEachMessageAtOnceOnlyOnATerminal) {
  for (const bool terminal : {false, true}) {
    std::string sink;
    console_stream console = test::memory_console(&sink);
    console.devices->report.terminal = terminal;
    console.shown_at_once = terminal;
    print_message(console, one_number, {number_value(1)});
    EXPECT_EQ(sink, terminal ? "=1" : "") << "terminal: " << terminal;
    flush_writer(console.out);
    EXPECT_EQ(sink, "=1");
  }
}

// A prepared line prints what print_message prints with the same values,
// whatever the numbers do from one line to the next: the same number
// again, small steps that carry through every digit and into a new one,
// steps down, jumps, signs and the ends of the range; and whatever the
// console is: a buffer large enough for one copy, one far smaller than
// the line, and a terminal, which shows the byte in caret notation.
TEST(PreparedLine, PrintsWhatPrintMessagePrints) {
  constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();
  std::vector<std::int64_t> numbers = {1,    1,     2,     9,     10,    11,   19,  20,  98,
                                       99,   100,   101,   999,   1000,  995,  1001, 1001, 1000,
                                       9,    99995, 100003, 5,    0,     -1,   -5,  -4,  3,
                                       most - 3, most, least, least + 2, 7, 0, 4};
  // Small steps from 1 to well past a few carries into new digits, then
  // steps of up to a few thousand, whose carries run through several
  // digits, into new digits again.
  std::uint32_t state = 12345;
  for (std::int64_t n = 1; n < 120000;) {
    numbers.push_back(n);
    state = state * 1103515245u + 12345u;
    n += (state >> 16) % 13;
  }
  for (std::int64_t n = 3; n < 30000000;) {
    numbers.push_back(n);
    state = state * 1103515245u + 12345u;
    n += (state >> 16) % 4099 + (n / 997);
  }
  const unsigned char bytes[] = {7, 0, '\n', 27, 0xff, ' ', '\r', 0x1a};
  const std::unique_ptr<terminal_charset> utf8 = test::utf8_terminal_table();
  ASSERT_NE(utf8, nullptr);
  struct console_case {
    const char* label;
    std::size_t buffer;
    bool terminal;
  };
  for (const console_case& c : {console_case{"one copy", writer_block_size, false},
                                console_case{"a small buffer", 7, false},
                                console_case{"a terminal", 64, true}}) {
    std::string prepared_sink;
    std::string expected_sink;
    console_stream prepared = test::memory_console(&prepared_sink, c.buffer);
    console_stream expected = test::memory_console(&expected_sink, c.buffer);
    for (console_stream* console : {&prepared, &expected}) {
      console->devices->report.terminal = c.terminal;
      console->devices->report.charset = c.terminal ? utf8.get() : nullptr;
      console->shown_at_once = c.terminal;
    }
    prepared_line number_line = prepare_line(one_number);
    prepared_line byte_line = prepare_line(number_then_byte);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      const std::int64_t n = numbers[i];
      const unsigned char byte = bytes[i % sizeof bytes];
      print_prepared(prepared, number_line, n);
      print_message(expected, one_number, {number_value(n)});
      print_prepared(prepared, byte_line, n, byte);
      print_message(expected, number_then_byte, {number_value(n), byte_value(byte)});
    }
    flush_writer(prepared.out);
    flush_writer(expected.out);
    const auto differs = std::mismatch(prepared_sink.begin(), prepared_sink.end(),
                                       expected_sink.begin(), expected_sink.end());
    ASSERT_EQ(prepared_sink.size(), expected_sink.size())
        << c.label << ", first at " << (differs.first - prepared_sink.begin()) << ": "
        << expected_sink.substr(static_cast<std::size_t>(differs.second - expected_sink.begin()) - 30, 60) << " / " << prepared_sink.substr(static_cast<std::size_t>(differs.first - prepared_sink.begin()) - 30, 60);
    EXPECT_TRUE(prepared_sink == expected_sink) << c.label;
  }
}

// Where the watcher of names saw each %s value in the console's bytes,
// counted from the first byte the console handed on: {start, size}.
struct watched_names {
  const std::string* sink = nullptr;  // what the console has handed on
  std::size_t start = 0;              // where the value being written began
  bool open = false;                  // a start was heard and its end not yet
  std::vector<std::pair<std::size_t, std::size_t>> spans;
};
watched_names names_seen;

void note_name(bool at_end, std::size_t console_collected) {
  const std::size_t at = names_seen.sink->size() + console_collected;
  if (!at_end) {
    EXPECT_FALSE(names_seen.open) << "a start with no end before it";
    names_seen.start = at;
  } else {
    EXPECT_TRUE(names_seen.open) << "an end with no start";
    names_seen.spans.emplace_back(names_seen.start, at - names_seen.start);
  }
  names_seen.open = !at_end;
}

constexpr auto two_texts = to_message("Ошибка %s: %s !\n");

// A name longer than the line that collects a message, which is handed
// on in parts.
const std::string longer_than_a_line =
    std::string(sizeof(console_line{}.bytes) + 100, 'n') + "\xd0\xaf";

// The watcher hears where each name stands among the console's bytes as
// they land there: after the message's own bytes before it, in the forms
// the console shows it in (carets on a terminal, CR LF for a line feed),
// across a console buffer far smaller than the message and a name longer
// than the line that collects it, and never for a number or a byte.
TEST(PrintMessage, TellsTheWatcherWhereEachNameStands) {
  const std::string error = test::cp866("Ошибка ");
  struct name_case {
    const char* label;
    bool terminal;
    std::size_t buffer;                  // the console's buffer
    void (*print)(console_stream&);      // what is printed, after a line with no name
    std::string shown;                   // what the message puts after that line
    // Where in `shown` each name lands, in order, and as what.
    std::vector<std::pair<std::size_t, std::string>> names;
  };
  const name_case cases[] = {
      {"one name in a file", false, 7,
       [](console_stream& c) { print_message(c, one_text, {text_value("A.TXT")}); },
       "file A.TXT !\r\n", {{5, "A.TXT"}}},
      {"a line feed in a name becomes CR LF", false, 4096,
       [](console_stream& c) { print_message(c, bracketed, {text_value("a\nb")}); },
       "[a\r\nb]", {{1, "a\r\nb"}}},
      {"an empty name", false, 7,
       [](console_stream& c) { print_message(c, bracketed, {text_value("")}); }, "[]", {{1, ""}}},
      {"two names in one message", false, 5,
       [](console_stream& c) {
         print_message(c, two_texts, {text_value("\x80\xff"), text_value("\xe6\x97\xa5.txt")});
       },
       error + "\x80\xff: \xe6\x97\xa5.txt !\r\n", {{7, "\x80\xff"}, {11, "\xe6\x97\xa5.txt"}}},
      {"control bytes in caret notation on a terminal", true, 4096,
       [](console_stream& c) { print_message(c, bracketed, {text_value("a\x1b[2Jb\x7f")}); },
       "[a^[[2Jb^?]", {{1, "a^[[2Jb^?"}}},
      {"a name longer than the line, handed on in parts", false, 64,
       [](console_stream& c) {
         print_message(c, two_texts, {text_value(longer_than_a_line), text_value("B")});
       },
       error + longer_than_a_line + ": B !\r\n",
       {{7, longer_than_a_line}, {7 + longer_than_a_line.size() + 2, "B"}}},
      {"numbers and bytes are no names", false, 7,
       [](console_stream& c) {
         print_message(c, number_then_byte, {number_value(12), byte_value('\x1b')});
         print_message(c, at_the_edges, {number_value(7), text_value("x")});
       },
       "line 12 char \x1b\r\n7x", {{17, "x"}}},
  };
  for (const name_case& c : cases) {
    std::string sink;
    console_stream console = test::memory_console(&sink, c.buffer);
    console.devices->report.terminal = c.terminal;
    console.shown_at_once = c.terminal;
    names_seen = watched_names{};
    names_seen.sink = &sink;
    print_message(console, one_text, {number_value(1234567890123)});  // no name: 22 bytes
    console.watch_names = note_name;
    c.print(console);
    console.watch_names = nullptr;
    flush_writer(console.out);
    const std::string before = "file 1234567890123 !\r\n";
    ASSERT_EQ(sink, before + c.shown) << c.label;
    EXPECT_FALSE(names_seen.open) << c.label;
    ASSERT_EQ(names_seen.spans.size(), c.names.size()) << c.label;
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      const auto [start, size] = names_seen.spans[i];
      EXPECT_EQ(start, before.size() + c.names[i].first) << c.label << ", name " << i;
      EXPECT_EQ(sink.substr(start, size), c.names[i].second) << c.label << ", name " << i;
    }
  }
}

// A watcher is the one console's it was given to: another console's
// names, in the same process, go by unheard.
TEST(PrintMessage, TellsOnlyTheWatcherOfItsOwnConsole) {
  std::string sink;
  std::string other_sink;
  console_stream console = test::memory_console(&sink);
  console_stream other = test::memory_console(&other_sink);
  names_seen = watched_names{};
  names_seen.sink = &sink;
  console.watch_names = note_name;
  print_message(other, one_text, {text_value("B.TXT")});
  flush_writer(other.out);
  EXPECT_TRUE(names_seen.spans.empty());
  print_message(console, one_text, {text_value("A.TXT")});
  flush_writer(console.out);
  EXPECT_EQ(sink, "file A.TXT !\r\n");
  EXPECT_EQ(other_sink, "file B.TXT !\r\n");
  ASSERT_EQ(names_seen.spans.size(), 1u);
  EXPECT_EQ(sink.substr(names_seen.spans[0].first, names_seen.spans[0].second), "A.TXT");
}

}  // namespace
