#include "textio/print_message.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct message_case {
  std::string text;                   // the message text
  std::vector<message_value> values;  // its placeholder values
  std::string expected;               // the bytes on the console
};

// Returns what print_message writes for one case.
std::string printed(const message_case& m) {
  std::string sink;
  text_writer console = memory_writer(&sink);
  switch (m.values.size()) {
    case 0: print_message(console, m.text); break;
    case 1: print_message(console, m.text, {m.values[0]}); break;
    default: print_message(console, m.text, {m.values[0], m.values[1]}); break;
  }
  flush_writer(console);
  return sink;
}

TEST(PrintMessage, FillsPlaceholdersAndWritesDosLineEnds) {
  constexpr auto int64_min = std::numeric_limits<std::int64_t>::min();
  const message_case cases[] = {
      {"plain\n", {}, "plain\r\n"},
      {"no line feed !", {}, "no line feed !"},
      {"\nA\n\n", {}, "\r\nA\r\n\r\n"},
      {"file %s !\n", {text_value("1C:\\A.TXT")}, "file 1C:\\A.TXT !\r\n"},
      {"[%s]", {text_value("")}, "[]"},
      {"=%d\n", {number_value(64)}, "=64\r\n"},
      {"=%d", {number_value(-5)}, "=-5"},
      {"=%d", {number_value(0)}, "=0"},
      {"=%d", {number_value(40000)}, "=40000"},
      {"=%d", {number_value(int64_min)}, "=-9223372036854775808"},
      {"%d and %d.", {number_value(3), number_value(-7)}, "3 and -7."},
      {"line %d char %c\n", {number_value(2), byte_value(7)}, "line 2 char \a\r\n"},
      {"char %c!", {byte_value(0)}, std::string("char \0!", 7)},
      {"char %c!", {byte_value(27)}, "char \x1b!"},
      {"\xa8%s\xef", {text_value("\x80\xff")}, "\xa8\x80\xff\xef"},
      {"100% sure %x", {}, "100% sure %x"},
      {"%d %d", {number_value(1)}, "1 %d"},
      {"ends in %", {}, "ends in %"},
  };
  for (const message_case& m : cases) EXPECT_EQ(printed(m), m.expected) << m.text;
}

TEST(PrintMessage, ShowsEachMessageAtOnceOnlyOnATerminal) {
  for (const bool terminal : {false, true}) {
    std::string sink;
    text_writer console = memory_writer(&sink);
    console.flush_each_message = terminal;
    print_message(console, "n=%d\n", {number_value(1)});
    EXPECT_EQ(sink, terminal ? "n=1\r\n" : "") << "terminal: " << terminal;
    flush_writer(console);
    EXPECT_EQ(sink, "n=1\r\n");
  }
}

}  // namespace
