// Cutting UTF-8 text into console writes without cutting a character.
#include "system/utf8_tail.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(Utf8Tail, KeepsBackOnlyACharacterThatIsNotYetComplete) {
  struct tail_case {
    std::string bytes;
    std::size_t whole;
  };
  // я takes two bytes (D1 8F), 中 three (E4 B8 AD), a page four (F0 9F 93 84).
  const tail_case cases[] = {
      {"", 0},
      {"abc", 3},
      {"ab\xD1\x8F", 4},
      {"ab\xD1", 2},
      {"a\xE4\xB8\xAD", 4},
      {"a\xE4\xB8", 1},
      {"a\xE4", 1},
      {"\xE4\xB8\xAD\xF0\x9F\x93\x84", 7},
      {"\xE4\xB8\xAD\xF0\x9F\x93", 3},
      {"\xE4\xB8\xAD\xF0", 3},
      // Not UTF-8: stray followers and a lone lead of an impossible length.
      {"a\x80\x80\x80\x80", 5},
      {"a\xFF", 2},
      {"\x8F", 1},
  };
  for (const tail_case& c : cases) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(c.bytes.data());
    EXPECT_EQ(whole_utf8_prefix(bytes, c.bytes.size()), c.whole) << testing::PrintToString(c.bytes);
  }
}

}  // namespace
