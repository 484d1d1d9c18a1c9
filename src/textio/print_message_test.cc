#include "textio/print_message.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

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

}  // namespace
