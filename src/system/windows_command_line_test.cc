// The Windows command line split as every C program there gets it.
#include "system/windows_command_line.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Returns the arguments of `line`, checking that counting and splitting agree.
std::vector<std::string> split(const std::string& line) {
  auto text = std::make_unique<char[]>(line.size() + 1);
  auto starts = std::make_unique<char*[]>(line.size() / 2 + 3);
  const std::size_t count = split_command_line(line, text.get(), starts.get());
  EXPECT_EQ(count, split_command_line(line, nullptr, nullptr)) << line;
  EXPECT_EQ(starts[count], nullptr) << line;
  return std::vector<std::string>(starts.get(), starts.get() + count);
}

TEST(CommandLine, SplitsAsTheCRuntimeDoes) {
  struct split_case {
    const char* line;
    std::vector<std::string> arguments;
  };
  const split_case cases[] = {
      {"rowcap A.TXT 5", {"rowcap", "A.TXT", "5"}},
      {"rowcap  \t A.TXT\t5  ", {"rowcap", "A.TXT", "5"}},
      {"rowcap", {"rowcap"}},
      {"", {""}},
      // Quotes keep blanks; "" inside quotes is a quote and quoting goes on.
      {"rowcap \"a b.txt\" 5", {"rowcap", "a b.txt", "5"}},
      {"rowcap \"a\"\"b\" 5", {"rowcap", "a\"b", "5"}},
      {"rowcap A.TXT 5 \"S\"\" x\"", {"rowcap", "A.TXT", "5", "S\" x"}},
      {"rowcap \"\" 5", {"rowcap", "", "5"}},
      {"rowcap a\"b c\"d", {"rowcap", "ab cd"}},
      {"rowcap \"open to the end", {"rowcap", "open to the end"}},
      // Backslashes: 2n before a quote give n and a quote that switches
      // quoting, 2n+1 give n and a literal quote, others stay as they are.
      {"rowcap C:\\DOCS\\A.TXT 5", {"rowcap", "C:\\DOCS\\A.TXT", "5"}},
      {"rowcap \"C:\\DOCS\\\\\" 5", {"rowcap", "C:\\DOCS\\", "5"}},
      {"rowcap a\\\"b", {"rowcap", "a\"b"}},
      {"rowcap a\\\\\\\"b", {"rowcap", "a\\\"b"}},
      {"rowcap a\\\\\"b c\"", {"rowcap", "a\\b c"}},
      {"rowcap a\\\\b", {"rowcap", "a\\\\b"}},
      {"rowcap \\\\", {"rowcap", "\\\\"}},
      // The program's name: quotes only switch quoting, backslashes stay.
      {"\"C:\\Program Files\\rowcap.exe\" A.TXT", {"C:\\Program Files\\rowcap.exe", "A.TXT"}},
      {"C:\\x\\\"rowcap\" 5", {"C:\\x\\rowcap", "5"}},
      {"\"a\"\"b\" c", {"ab", "c"}},
      // UTF-8 passes as it is.
      {"rowcap \"мой файл.txt\" 5", {"rowcap", "мой файл.txt", "5"}},
  };
  for (const split_case& c : cases) EXPECT_EQ(split(c.line), c.arguments) << c.line;
}

}  // namespace
