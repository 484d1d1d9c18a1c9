/*
 * Tests the word mask by itself, then the bulk copy as a caller would use it: copy_plain_run takes
 * the bytes above 31, and read_byte with write_byte carries one byte across whatever stopped the
 * run. The output must not depend on block size, buffer size or run limit.
 */
#include "textio/plain_run.h"

#include <string>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

TEST(ControlBytesIn, MarksTheFirstByteBelow32AtEveryPosition) {
  for (const unsigned char control : {0, 1, 9, 10, 13, 26, 31}) {
    for (std::size_t at = 0; at < 8; ++at) {
      unsigned char bytes[8];
      // Filler stays above 31: it runs from 32 at i = 0 to 67 at i = 7 wrapped, 32 + 35.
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
  // 0x20 is the lowest byte that must pass unmarked.
  for (const char* none : {"\x20\x7f\x80\xff\xe0\x3f\x40\x41", "\x5f\xa0\x20\x20\x21\x9f\xc0\x60"}) {
    std::uint64_t word;
    std::memcpy(&word, none, sizeof word);
    EXPECT_EQ(control_bytes_in(word), 0u) << none;
  }
}

// Returns what copy_plain_run and read_byte deliver together from
// `data`, read in blocks of `block` bytes and written through a buffer of
// `buffer` bytes, with runs of at most `most` bytes; every run is checked
// to hold bytes above 31 only.
std::string copy_all(const std::string& data, std::size_t block, std::size_t buffer,
                     std::size_t most) {
  std::string sink;
  text_reader reader = memory_reader(data, block);
  text_writer writer = memory_writer(&sink, buffer);
  for (;;) {
    // Bytes still in the buffer count too, so after the flush `before` is where this run starts in
    // the sink.
    const std::size_t before = sink.size() + writer.used;
    const std::size_t copied = copy_plain_run(reader, writer, most);
    EXPECT_LE(copied, most);
    flush_writer(writer);
    for (std::size_t i = before; i < sink.size(); ++i) {
      EXPECT_GT(static_cast<unsigned char>(sink[i]), 31) << "at " << i;
    }
    // A run may be empty or cut short by `most`; taking one byte of any value here keeps the loop
    // moving.
    const int c = read_byte(reader);
    if (c == end_of_data) break;
    write_byte(writer, static_cast<unsigned char>(c));
  }
  flush_writer(writer);
  return sink;
}

TEST(CopyPlainRun, WithSingleBytesBetweenRunsLosesRepeatsAndTranslatesNothingWrongly) {
  std::string data;
  for (int i = 0; i < 3000; ++i) {
    // Every seventh byte is a control byte, leaving runs of six; the x's added below make runs
    // long enough for the eight-byte step.
    data += static_cast<char>(i % 7 == 0 ? i % 32 : 32 + i * 31 % 224);
    if (i % 97 == 0) data += std::string(40 + i % 13, 'x');
  }
  std::string expected;
  for (const char c : data) {
    if (c == '\r') continue;
    // The first 0x1A comes at i = 154 (154 % 7 = 0, 154 % 32 = 26), so nothing after it is
    // expected.
    if (c == '\x1a') break;
    expected += c;
  }
  expected = test::dos(expected);
  for (const std::size_t block : {1, 5, 8, 9, 64, 4096}) {
    for (const std::size_t buffer : {2, 8, 9, 17, 4096}) {
      // Limits of 1 and 7 never reach the eight-byte step; 8 allows exactly one.
      for (const std::size_t most : {1, 7, 8, 79, 100000}) {
        EXPECT_EQ(copy_all(data, block, buffer, most), expected)
            << "block " << block << " buffer " << buffer << " most " << most;
      }
    }
  }
}

}  // namespace
