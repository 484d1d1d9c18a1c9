/*
 * Checks to_line_limit against a table of texts: signs, leading white space, trailing text and
 * numbers too big for 16 bits.
 */
#include <cstdint>

#include <gtest/gtest.h>

#include "cli/driver.h"

namespace {

TEST(LineLimit, ConvertsLikeTheDosRuntime) {
  struct conversion {
    const char* text;
    std::int16_t limit;
  };
  // Only the low 16 bits count, read as signed: 70000 - 65536 gives 4464. Without a digit right
  // after the one optional sign, the result is 0.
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

}  // namespace
