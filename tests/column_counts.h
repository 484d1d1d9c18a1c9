// Counts of columns in a run of plain bytes, for the tests and the
// benchmark of the column scans: how many bytes of a run take a column,
// and where its n-th such byte stands, sixteen bytes a step where the
// processor has SSE2 and eight a step in 64-bit words elsewhere. The
// program itself asks only find_decision_byte (scans/utf8_columns.h);
// these count the same bytes another way, to hold it against.
//
// Each scan of the run [from, end) may load whole words past `end`: at
// least 15 bytes from `end` on must be readable. Bytes at or after `end`
// never count.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scans/scans.h"

// Returns column_ones_in for the eight bytes at `at`, with the bytes at or
// after `end` set to 0.
inline std::uint64_t column_ones_before(const unsigned char* at, const unsigned char* end) {
  const std::uint64_t ones = column_ones_in(first_byte_lowest(at));
  const std::ptrdiff_t left = end - at;
  return left >= 8 ? ones : ones & ((std::uint64_t{1} << (8 * left)) - 1);
}

// Returns how many bytes of the run [from, end) take a column, eight bytes
// a step.
inline std::size_t count_column_bytes_by_words(const unsigned char* from, const unsigned char* end) {
  std::size_t count = 0;
  while (from < end) {
    // Each byte of `lanes` counts for its place in the word, up to 255
    // steps before the lanes are added up.
    std::uint64_t lanes = 0;
    for (int step = 0; step < 255 && from < end; ++step, from += 8) {
      lanes += column_ones_before(from, end);
    }
    constexpr std::uint64_t even_bytes = 0x00FF00FF00FF00FFu;
    const std::uint64_t pairs = (lanes & even_bytes) + (lanes >> 8 & even_bytes);
    count += static_cast<std::size_t>((pairs * 0x0001000100010001u) >> 48);
  }
  return count;
}

// Returns where the `n`-th (from 1) byte of the run [from, end) that takes
// a column stands, eight bytes a step, or the run's end with the count of
// such bytes in the run when it has fewer than `n`.
inline column_search find_column_byte_by_words(const unsigned char* from, const unsigned char* end,
                                               std::size_t n) {
  std::size_t seen = 0;  // bytes that take a column before `from`
  for (; from < end; from += 8) {
    const std::uint64_t running = running_counts(column_ones_before(from, end));
    const std::size_t here = static_cast<std::size_t>(running >> 56);
    if (n - seen <= here) return {from + bytes_before_nth_column(running, n - seen), n - 1};
    seen += here;
  }
  return {end, seen};
}

// Returns how many bytes of the run [from, end) take a column, sixteen
// bytes a step where the processor allows.
inline std::size_t count_column_bytes(const unsigned char* from, const unsigned char* end) {
#if defined(__SSE2__)
  const std::size_t size = static_cast<std::size_t>(end - from);
  std::size_t continuing = 0;
  while (from < end) {
    // Each byte of `lanes` counts the continuation bytes at its place, up
    // to 255 steps before the lanes are added up; the last step leaves
    // out the bytes past the end.
    __m128i lanes = _mm_setzero_si128();
    for (int step = 0; step < 255 && from < end; ++step, from += 16) {
      __m128i continuing_here = continuations_in(from);
      if (end - from < 16) continuing_here = _mm_and_si128(continuing_here, first_bytes(end - from));
      lanes = _mm_sub_epi8(lanes, continuing_here);
    }
    continuing += sum_of_bytes(lanes);
  }
  return size - continuing;
#else
  return count_column_bytes_by_words(from, end);
#endif
}

// Returns where the `n`-th (from 1) byte of the run [from, end) that takes
// a column stands, or the run's end with the count of such bytes in the
// run when it has fewer than `n`; sixteen bytes a step where the
// processor allows.
inline column_search find_column_byte(const unsigned char* from, const unsigned char* end,
                                      std::size_t n) {
#if defined(__SSE2__)
  const __m128i one = _mm_set1_epi8(1);
  std::size_t seen = 0;  // bytes that take a column before `from`
  for (; from < end; from += 16) {
    __m128i columns = _mm_andnot_si128(continuations_in(from), one);
    if (end - from < 16) columns = _mm_and_si128(columns, first_bytes(end - from));
    const std::size_t here = sum_of_bytes(columns);
    if (n - seen <= here) return {nth_column_in_sixteen(from, n - seen), n - 1};
    seen += here;
  }
  return {end, seen};
#else
  return find_column_byte_by_words(from, end, n);
#endif
}
