#include "cli/command.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(LineLimit, ConvertsLikeTheDosRuntime) {
  struct conversion {
    const char* text;
    std::int16_t limit;
  };
  const conversion cases[] = {
      {"64", 64},          {"12abc", 12},        {"+12", 12},          {"-5", -5},
      {" \t\n\v\f\r7", 7}, {"007", 7},           {"32767", 32767},     {"32768", -32768},
      {"65535", -1},       {"65537", 1},         {"70000", 4464},      {"-32769", 32767},
      {"65536", 0},        {"0", 0},             {"abc", 0},           {"", 0},
      {"-", 0},            {"+-3", 0},           {"- 3", 0},           {"1 2", 1},
      {"4294967296", 0},   {"4294967297", 1},    {"99999999999999999999", -1},
  };
  for (const conversion& c : cases) EXPECT_EQ(to_line_limit(c.text), c.limit) << c.text;
}

TEST(LineLimit, TellsALengthWithoutDigitsFromOneThatGivesZero) {
  const char* with_digits[] = {"0", "65536", " \t-0", "+7x", "12abc"};
  const char* without[] = {"", "abc", "-", "+-3", "- 3", "x5", " "};
  for (const char* text : with_digits) EXPECT_TRUE(has_length_digits(text)) << text;
  for (const char* text : without) EXPECT_FALSE(has_length_digits(text)) << text;
}

TEST(ParseCommandLine, WholeArgumentListsGiveTheirCommands) {
  struct parse_case {
    std::vector<const char*> args;  // after the program's name
    command_kind kind;
    int help_status = 0;            // for the help
    std::string input = "";         // for a run
    std::string length = "";
    std::int16_t limit = 0;
    bool keep_form_feeds = false;
    bool count_characters = false;
    bool count_cells = false;
  };
  using k = command_kind;
  const parse_case cases[] = {
      // The help and the version.
      {{}, k::help, 1},
      {{"A.TXT"}, k::help, 1},
      {{"--help"}, k::help, 0},
      {{"--version"}, k::version},
      {{"--helpme"}, k::help, 1},
      {{"-h"}, k::help, 1},
      // --help beside other arguments is a file's name.
      {{"--help", "5"}, k::run, 0, "--help", "5", 5, false},
      {{"--version", "5", "S"}, k::run, 0, "--version", "5", 5, true},
      // Runs, the flag read only as the last of exactly three.
      {{"A.TXT", "64"}, k::run, 0, "A.TXT", "64", 64, false},
      {{"A.TXT", "10", "S"}, k::run, 0, "A.TXT", "10", 10, true},
      {{"A.TXT", "10", "s"}, k::run, 0, "A.TXT", "10", 10, true},
      {{"A.TXT", "10", "save"}, k::run, 0, "A.TXT", "10", 10, true},
      {{"A.TXT", "10", "X"}, k::run, 0, "A.TXT", "10", 10, false},
      {{"A.TXT", "10", ""}, k::run, 0, "A.TXT", "10", 10, false},
      {{"A.TXT", "10", "S", "more"}, k::run, 0, "A.TXT", "10", 10, false},
      // A bad length is a run too, with 0, so that the input is opened
      // first and a missing file's message comes before the length's.
      {{"NO.TXT", "abc"}, k::run, 0, "NO.TXT", "abc", 0, false},
      {{"A.TXT", "65536", "S"}, k::run, 0, "A.TXT", "65536", 0, true},
      {{"A.TXT", "-5"}, k::run, 0, "A.TXT", "-5", -5, false},
      {{"", "7"}, k::run, 0, "", "7", 7, false},
      // --utf8 first is taken out, and the rest reads as without it.
      {{"--utf8"}, k::help, 1},
      {{"--utf8", "A.TXT"}, k::help, 1},
      {{"--utf8", "--help"}, k::help, 0},
      {{"--utf8", "--version"}, k::version},
      {{"--utf8", "A.TXT", "64"}, k::run, 0, "A.TXT", "64", 64, false, true},
      {{"--utf8", "A.TXT", "10", "S"}, k::run, 0, "A.TXT", "10", 10, true, true},
      {{"--utf8", "A.TXT", "10", "S", "x"}, k::run, 0, "A.TXT", "10", 10, false, true},
      {{"--utf8", "NO.TXT", "abc"}, k::run, 0, "NO.TXT", "abc", 0, false, true},
      {{"--utf8", "--utf8", "5"}, k::run, 0, "--utf8", "5", 5, false, true},
      // Anywhere else it is a file's name, a length or the flag's place.
      {{"A.TXT", "--utf8"}, k::run, 0, "A.TXT", "--utf8", 0, false, false},
      {{"A.TXT", "10", "--utf8"}, k::run, 0, "A.TXT", "10", 10, false, false},
      {{"--UTF8", "A.TXT", "10"}, k::run, 0, "--UTF8", "A.TXT", 0, false, false},
      // --width in the same place: characters counted, and their cells.
      {{"--width"}, k::help, 1},
      {{"--width", "--help"}, k::help, 0},
      {{"--width", "A.TXT", "80"}, k::run, 0, "A.TXT", "80", 80, false, true, true},
      {{"--width", "A.TXT", "10", "s"}, k::run, 0, "A.TXT", "10", 10, true, true, true},
      {{"--width", "--utf8", "5"}, k::run, 0, "--utf8", "5", 5, false, true, true},
      {{"--utf8", "--width", "5"}, k::run, 0, "--width", "5", 5, false, true, false},
      {{"A.TXT", "--width"}, k::run, 0, "A.TXT", "--width", 0, false, false, false},
      {{"--WIDTH", "A.TXT", "10"}, k::run, 0, "--WIDTH", "A.TXT", 0, false, false, false},
  };
  for (const parse_case& c : cases) {
    std::vector<const char*> argv = {"rowcap"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const std::string shown = testing::PrintToString(c.args);
    const command parsed = parse_command_line(static_cast<int>(argv.size()), argv.data(), false);
    EXPECT_EQ(parsed.kind, c.kind) << shown;
    if (c.kind == k::help) {
      EXPECT_EQ(parsed.help_status, c.help_status) << shown;
    }
    if (c.kind != k::run) continue;
    EXPECT_EQ(parsed.input_name, c.input) << shown;
    EXPECT_EQ(parsed.length_text, c.length) << shown;
    EXPECT_EQ(parsed.line_limit, c.limit) << shown;
    EXPECT_EQ(parsed.keep_form_feeds, c.keep_form_feeds) << shown;
    EXPECT_EQ(parsed.count_characters, c.count_characters) << shown;
    EXPECT_EQ(parsed.count_cells, c.count_cells) << shown;
  }
}

// `/?` alone asks for the help with status 0 where the system's programs
// take it so, and is one argument too few elsewhere; beside another
// argument, or with anything more in it, it is only a file's name.
TEST(ParseCommandLine, SlashQuestionAsksForHelpOnlyWhereTheSystemSaysSo) {
  struct slash_case {
    std::vector<const char*> args;  // after the program's name
    bool slash_asks_for_help;
    command_kind kind;
    int help_status;  // for the help
  };
  using k = command_kind;
  const slash_case cases[] = {
      {{"/?"}, true, k::help, 0},         {{"/?"}, false, k::help, 1},
      {{"/h"}, true, k::help, 1},         {{"/??"}, true, k::help, 1},
      {{"-?"}, true, k::help, 1},         {{"/?", "5"}, true, k::run, 0},
      {{"--help"}, true, k::help, 0},     {{"A.TXT", "/?"}, true, k::run, 0},
      {{"--utf8", "/?"}, true, k::help, 0}, {{"--utf8", "/?"}, false, k::help, 1},
  };
  for (const slash_case& c : cases) {
    std::vector<const char*> argv = {"rowcap"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const std::string shown =
        testing::PrintToString(c.args) + (c.slash_asks_for_help ? " where /? is help" : "");
    const command parsed =
        parse_command_line(static_cast<int>(argv.size()), argv.data(), c.slash_asks_for_help);
    EXPECT_EQ(parsed.kind, c.kind) << shown;
    if (c.kind == k::help) {
      EXPECT_EQ(parsed.help_status, c.help_status) << shown;
    } else {
      EXPECT_STREQ(parsed.input_name, c.args[0]) << shown;
    }
  }
}

}  // namespace
