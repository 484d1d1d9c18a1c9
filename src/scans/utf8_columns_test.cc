#include "scans/utf8_columns.h"

#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "column_counts.h"

namespace {

bool takes_column(unsigned char c) { return (c & 0xC0) != 0x80; }

TEST(ColumnOnesIn, EveryPlainByteAtEveryPlace) {
  // Each byte value at each place of a word, its neighbours of the other
  // kind, so that a bit leaking from one byte into the next shows.
  for (unsigned value = 32; value < 256; ++value) {
    const unsigned char byte = static_cast<unsigned char>(value);
    const unsigned char other = takes_column(byte) ? 0xBF : 0xC0;
    for (std::size_t at = 0; at < 8; ++at) {
      unsigned char bytes[8];
      std::memset(bytes, other, sizeof bytes);
      bytes[at] = byte;
      const std::uint64_t ones = column_ones_in(first_byte_lowest(bytes));
      for (std::size_t i = 0; i < 8; ++i) {
        ASSERT_EQ(ones >> (8 * i) & 0xFF, takes_column(bytes[i]) ? 1u : 0u)
            << "byte " << value << " at " << at << ", place " << i;
      }
    }
  }
}

// Returns a plain byte: one that continues a character with about
// `continuing` in 100, and the edges of both kinds often.
unsigned char plain_byte(std::mt19937& random, unsigned continuing) {
  static constexpr unsigned char edges[] = {0x20, 0x7F, 0xC0, 0xFF, 0x80, 0xBF};
  if (random() % 4 == 0) {
    return random() % 100 < continuing ? edges[4 + random() % 2] : edges[random() % 4];
  }
  if (random() % 100 < continuing) return static_cast<unsigned char>(0x80 + random() % 64);
  const unsigned value = random() % 160;  // 20h to 7Fh, then C0h to FFh
  return static_cast<unsigned char>(value < 96 ? 0x20 + value : 0xC0 + value - 96);
}

// Checks every scan against a byte-at-a-time search on the run of
// `length` random bytes at offset `start` of its buffer, for every `n` up
// to two past the run's count (a spread of them in a long run). The
// buffer ends 15 bytes after the run (after the byte below 32 that ends
// it, for find_decision_byte), so that a load past that shows under
// AddressSanitizer; the bytes behind the run are of every kind, and must
// not count.
void expect_scans_agree(std::mt19937& random, std::size_t start, std::size_t length,
                        unsigned continuing) {
  std::vector<unsigned char> buffer(start + length + 15);
  for (unsigned char& byte : buffer) byte = plain_byte(random, 50);
  for (std::size_t i = 0; i < length; ++i) buffer[start + i] = plain_byte(random, continuing);
  const unsigned char* const from = buffer.data() + start;
  const unsigned char* const end = from + length;
  std::vector<const unsigned char*> columns;  // the bytes that take a column, one byte a step
  for (const unsigned char* at = from; at < end; ++at) {
    if (takes_column(*at)) columns.push_back(at);
  }
  const std::size_t count = columns.size();
  ASSERT_EQ(count_column_bytes(from, end), count) << "length " << length << " start " << start;
  ASSERT_EQ(count_column_bytes_by_words(from, end), count)
      << "length " << length << " start " << start;
  for (std::size_t n = 1; n <= count + 2; n += length <= 200 || n < 40 || n + 40 > count ? 1 : 37) {
    const column_search expected =
        n <= count ? column_search{columns[n - 1], n - 1} : column_search{end, count};
    const column_search wide = find_column_byte(from, end, n);
    const column_search words = find_column_byte_by_words(from, end, n);
    ASSERT_EQ(wide.at - from, expected.at - from) << "length " << length << " start " << start << " n " << n;
    ASSERT_EQ(wide.columns, expected.columns) << "length " << length << " start " << start << " n " << n;
    ASSERT_EQ(words.at - from, expected.at - from) << "length " << length << " start " << start << " n " << n;
    ASSERT_EQ(words.columns, expected.columns) << "length " << length << " start " << start << " n " << n;
  }
  // The same bytes ended by a byte below 32 with 15 bytes of every kind
  // behind it, for the scans that find the run's end themselves.
  std::vector<unsigned char> ended(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(start + length));
  ended.push_back(static_cast<unsigned char>(random() % 32));
  for (int i = 0; i < 15; ++i) {
    ended.push_back(random() % 3 == 0 ? static_cast<unsigned char>(random() % 32) : plain_byte(random, 50));
  }
  const unsigned char* const scan_from = ended.data() + start;
  for (std::size_t n = 1; n <= count + 2; n += length <= 200 || n < 40 || n + 40 > count ? 1 : 37) {
    const std::ptrdiff_t expected_at = n <= count ? columns[n - 1] - from : static_cast<std::ptrdiff_t>(length);
    const std::size_t expected_columns = n <= count ? n - 1 : count;
    const column_search wide = find_decision_byte(scan_from, n);
    const column_search words = find_decision_byte_by_words(scan_from, n);
    ASSERT_EQ(wide.at - scan_from, expected_at) << "length " << length << " start " << start << " n " << n;
    ASSERT_EQ(wide.columns, expected_columns) << "length " << length << " start " << start << " n " << n;
    ASSERT_EQ(words.at - scan_from, expected_at) << "length " << length << " start " << start << " n " << n;
    ASSERT_EQ(words.columns, expected_columns) << "length " << length << " start " << start << " n " << n;
  }
}

TEST(ColumnScans, ShortRunsFromEveryStart) {
  // Runs shorter than a word and up to five steps of sixteen, from every
  // place in a step, with few, half and most bytes continuing characters.
  std::mt19937 random(80);
  for (std::size_t length = 0; length <= 80; ++length) {
    for (std::size_t start = 0; start < 16; ++start) {
      for (const unsigned continuing : {0u, 10u, 50u, 90u, 100u}) {
        expect_scans_agree(random, start, length, continuing);
      }
    }
  }
}

TEST(ColumnScans, LongRunsPastTheCountersLimit) {
  // The per-byte counters are added up every 255 steps: runs around and
  // past 255 steps of eight and of sixteen bytes.
  std::mt19937 random(255);
  for (const std::size_t length : {2039u, 2040u, 2041u, 2048u, 4079u, 4080u, 4081u, 4096u, 9000u}) {
    for (const std::size_t start : {0u, 3u, 13u}) {
      for (const unsigned continuing : {0u, 50u, 100u}) {
        expect_scans_agree(random, start, length, continuing);
      }
    }
  }
}

}  // namespace
