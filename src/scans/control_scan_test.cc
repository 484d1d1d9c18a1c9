#include "scans/control_scan.h"

#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "system/system.h"

namespace {

TEST(ControlBytesIn, MarksTheFirstByteBelow32AtEveryPosition) {
  for (const unsigned char control : {0, 1, 9, 10, 13, 26, 31}) {
    for (std::size_t at = 0; at < 8; ++at) {
      unsigned char bytes[8];
      for (std::size_t i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(32 + i * 37 % 224);
      bytes[at] = control;
      if (at + 1 < 8) bytes[at + 1] = 0;  // a second one behind must not confuse it
      std::uint64_t word;
      std::memcpy(&word, bytes, sizeof word);
      const std::uint64_t mask = control_bytes_in(word);
      ASSERT_NE(mask, 0u) << "control " << int{control} << " at " << at;
      EXPECT_EQ(bytes_before(mask), at) << "control " << int{control} << " at " << at;
    }
  }
  for (const char* none : {"\x20\x7f\x80\xff\xe0\x3f\x40\x41", "\x5f\xa0\x20\x20\x21\x9f\xc0\x60"}) {
    std::uint64_t word;
    std::memcpy(&word, none, sizeof word);
    EXPECT_EQ(control_bytes_in(word), 0u) << none;
  }
}

// Returns the first byte below 32 at or after `from`, one byte a step.
const unsigned char* first_control_byte(const unsigned char* from) {
  while (*from > 31) ++from;
  return from;
}

TEST(FindControlByte, EveryPathFindsTheFirstByteBelow32) {
  // Blocks of every length up to 80 with an end mark and padding behind,
  // control bytes at random places and of every kind, and every byte
  // value that must be passed over.
  std::mt19937 random(7);
  for (std::size_t length = 0; length <= 80; ++length) {
    for (int trial = 0; trial < 200; ++trial) {
      std::vector<unsigned char> block(length + scan_padding, 0);
      for (std::size_t i = 0; i < length; ++i) {
        const unsigned value = random() % 256;
        block[i] = static_cast<unsigned char>(random() % 8 == 0 ? value % 32 : 32 + value % 224);
      }
      for (std::size_t start = 0; start <= length; ++start) {
        const unsigned char* from = block.data() + start;
        const unsigned char* expected = first_control_byte(from);
        ASSERT_EQ(find_control_byte(from), expected) << "length " << length << " start " << start;
        ASSERT_EQ(find_control_byte_by_words(from), expected)
            << "length " << length << " start " << start;
      }
    }
  }
}

}  // namespace
