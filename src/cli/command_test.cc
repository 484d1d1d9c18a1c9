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
  // What a command line gives: for the help its status, for an unknown
  // option the option, for a run its file, length and switches, and the
  // misplaced options among the arguments after the file.
  struct parse_case {
    std::vector<const char*> args;  // after the program's name
    command_kind kind;
    int help_status = 0;            // for the help
    std::string input = "";         // for a run, or the unknown option
    std::string length = "";
    std::int16_t limit = 0;
    bool keep_form_feeds = false;
    bool count_characters = false;
    bool check_only = false;
    bool filter = false;
    std::vector<std::string> misplaced = {};
    bool count_cells = false;
  };
  using k = command_kind;
  const parse_case cases[] = {
      // The help and the version, too few arguments.
      {{}, k::help, 1},
      {{"A.TXT"}, k::help, 1},
      {{"--help"}, k::help, 0},
      {{"--version"}, k::version},
      {{"-h"}, k::help, 1},
      {{"-"}, k::help, 1},
      {{"--"}, k::help, 1},
      {{"--", "A.TXT"}, k::help, 1},
      {{"--check"}, k::help, 1},
      {{"--check", "A.TXT"}, k::help, 1},
      {{"--utf8", "--check", "A.TXT"}, k::help, 1},
      // --help and --version among the options ask for themselves,
      // whatever follows; after -- or after the file they are names.
      {{"--help", "5"}, k::help, 0},
      {{"--check", "--version", "5", "S"}, k::version},
      {{"--utf8", "--help"}, k::help, 0},
      {{"--", "--help", "5"}, k::run, 0, "--help", "5", 5},
      {{"A.TXT", "--help"}, k::run, 0, "A.TXT", "--help", 0},
      // Runs, the flag read only as the last of exactly three.
      {{"A.TXT", "64"}, k::run, 0, "A.TXT", "64", 64},
      {{"A.TXT", "10", "S"}, k::run, 0, "A.TXT", "10", 10, true},
      {{"A.TXT", "10", "s"}, k::run, 0, "A.TXT", "10", 10, true},
      {{"A.TXT", "10", "save"}, k::run, 0, "A.TXT", "10", 10, true},
      {{"A.TXT", "10", "X"}, k::run, 0, "A.TXT", "10", 10, false},
      {{"A.TXT", "10", ""}, k::run, 0, "A.TXT", "10", 10, false},
      {{"A.TXT", "10", "S", "more"}, k::run, 0, "A.TXT", "10", 10, false},
      // A bad length is a run too, with 0, so that the input is opened
      // first and a missing file's message comes before the length's.
      {{"NO.TXT", "abc"}, k::run, 0, "NO.TXT", "abc", 0},
      {{"A.TXT", "65536", "S"}, k::run, 0, "A.TXT", "65536", 0, true},
      {{"A.TXT", "-5"}, k::run, 0, "A.TXT", "-5", -5},
      {{"", "7"}, k::run, 0, "", "7", 7},
      // Every option in every place before the file, in any order, and
      // more than once.
      {{"--utf8", "A.TXT", "64"}, k::run, 0, "A.TXT", "64", 64, false, true},
      {{"--check", "A.TXT", "64"}, k::run, 0, "A.TXT", "64", 64, false, false, true},
      {{"--utf8", "--check", "A.TXT", "10", "S"}, k::run, 0, "A.TXT", "10", 10, true, true, true},
      {{"--check", "--utf8", "A.TXT", "10", "S"}, k::run, 0, "A.TXT", "10", 10, true, true, true},
      {{"--check", "--check", "--utf8", "--utf8", "A.TXT", "9"}, k::run, 0, "A.TXT", "9", 9, false,
       true, true},
      {{"--utf8", "A.TXT", "10", "S", "x"}, k::run, 0, "A.TXT", "10", 10, false, true},
      {{"--utf8", "NO.TXT", "abc"}, k::run, 0, "NO.TXT", "abc", 0, false, true},
      // - is standard input, wherever the options put it; after -- it is
      // the file named so, and so is any name after --.
      {{"-", "80"}, k::run, 0, "-", "80", 80, false, false, false, true},
      {{"--check", "-", "80", "S"}, k::run, 0, "-", "80", 80, true, false, true, true},
      {{"--utf8", "--check", "-", "7"}, k::run, 0, "-", "7", 7, false, true, true, true},
      {{"--", "-", "80"}, k::run, 0, "-", "80", 80},
      {{"--check", "--", "-", "80"}, k::run, 0, "-", "80", 80, false, false, true},
      {{"--", "--", "80"}, k::run, 0, "--", "80", 80},
      {{"--", "--utf8", "5"}, k::run, 0, "--utf8", "5", 5},
      {{"--", "--chek", "5"}, k::run, 0, "--chek", "5", 5},
      {{"--utf8", "--", "--check", "5"}, k::run, 0, "--check", "5", 5, false, true},
      {{"-", "--", "5"}, k::run, 0, "-", "--", 0, false, false, false, true},
      // An option after the file is no option: it stands where it is,
      // and the parse names it.
      {{"A.TXT", "--utf8"}, k::run, 0, "A.TXT", "--utf8", 0, false, false, false, false, {"--utf8"}},
      {{"A.TXT", "10", "--utf8"}, k::run, 0, "A.TXT", "10", 10, false, false, false, false,
       {"--utf8"}},
      {{"A.TXT", "10", "--check", "--utf8"}, k::run, 0, "A.TXT", "10", 10, false, false, false,
       false, {"--check", "--utf8"}},
      {{"-", "10", "S", "--check"}, k::run, 0, "-", "10", 10, false, false, false, true, {"--check"}},
      {{"--", "A.TXT", "10", "--check"}, k::run, 0, "A.TXT", "10", 10, false, false, false, false,
       {"--check"}},
      {{"A.TXT", "10", "--chek", "--", "--UTF8"}, k::run, 0, "A.TXT", "10", 10},
      // An unknown option before the file stops the run, whatever else.
      {{"--chek", "A.TXT", "10"}, k::unknown_option, 0, "--chek"},
      {{"--UTF8", "A.TXT", "10"}, k::unknown_option, 0, "--UTF8"},
      {{"--utf8", "--helpme"}, k::unknown_option, 0, "--helpme"},
      {{"--check", "--check=yes", "A.TXT", "10"}, k::unknown_option, 0, "--check=yes"},
      {{"---", "A.TXT", "10"}, k::unknown_option, 0, "---"},
      {{"--chek"}, k::unknown_option, 0, "--chek"},
      // --width among them: characters counted, and their cells.
      {{"--width"}, k::help, 1},
      {{"--width", "--help"}, k::help, 0},
      {{"--width", "A.TXT", "80"}, k::run, 0, "A.TXT", "80", 80, false, true, false, false, {}, true},
      {{"--width", "A.TXT", "10", "s"}, k::run, 0, "A.TXT", "10", 10, true, true, false, false, {}, true},
      {{"--check", "--width", "-", "9"}, k::run, 0, "-", "9", 9, false, true, true, true, {}, true},
      {{"--width", "--utf8", "5"}, k::help, 1},
      {{"A.TXT", "10", "--width"}, k::run, 0, "A.TXT", "10", 10, false, false, false, false, {"--width"}},
      {{"--WIDTH", "A.TXT", "10"}, k::unknown_option, 0, "--WIDTH"},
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
    if (c.kind == k::unknown_option) {
      EXPECT_EQ(parsed.input_name, c.input) << shown;
    }
    if (c.kind != k::run) continue;
    EXPECT_EQ(parsed.input_name, c.input) << shown;
    EXPECT_EQ(parsed.length_text, c.length) << shown;
    EXPECT_EQ(parsed.line_limit, c.limit) << shown;
    EXPECT_EQ(parsed.keep_form_feeds, c.keep_form_feeds) << shown;
    EXPECT_EQ(parsed.count_characters, c.count_characters) << shown;
    EXPECT_EQ(parsed.check_only, c.check_only) << shown;
    EXPECT_EQ(parsed.filter, c.filter) << shown;
    std::vector<std::string> misplaced;
    for (int i = 0; i < parsed.after_file_count; ++i) {
      if (is_option(parsed.after_file[i])) misplaced.emplace_back(parsed.after_file[i]);
    }
    EXPECT_EQ(misplaced, c.misplaced) << shown;
    // The arguments after the file run from the length to the end.
    EXPECT_EQ(parsed.after_file[0], parsed.length_text) << shown;
    EXPECT_EQ(parsed.after_file + parsed.after_file_count, argv.data() + argv.size()) << shown;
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
