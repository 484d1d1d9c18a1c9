// Columns of UTF-8 text among plain bytes (every byte 32 or above): a
// byte from 80h to BFh continues a character and takes no column, every
// other byte takes one. The scan finds where the next break falls in
// such a run without looking at one byte at a time: sixteen bytes a step
// where the processor has SSE2, eight a step in 64-bit words elsewhere;
// both give the same results.
//
// find_decision_byte does the work of find_control_byte and of a search
// for the n-th column in one pass, and needs no run: it stops at the
// first byte below 32, which must stand somewhere after its start with 15
// readable bytes behind it, as a reader's block and its end mark have.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "scans/control_scan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Where a search for a byte that takes a column ended.
struct column_search {
  const unsigned char* at;  // the byte searched for, or the run's end when the run has too few
  std::size_t columns;      // bytes that take a column in the run before `at`
};

// Returns the eight bytes at `at` as a word whose lowest byte is the first.
inline std::uint64_t first_byte_lowest(const unsigned char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  if constexpr (std::endian::native == std::endian::big) {
    std::uint64_t swapped = 0;
    for (int i = 0; i < 8; ++i) swapped |= (word >> (8 * i) & 0xFF) << (56 - 8 * i);
    word = swapped;
  }
  return word;
}

// Returns a word with 1 in each byte of `word` that takes a column and 0
// in each byte from 80h to BFh.
inline std::uint64_t column_ones_in(std::uint64_t word) {
  // A byte continues a character exactly when its top bit is set and the
  // one below it clear; shifting the word left by one puts each byte's
  // second bit under its top bit.
  constexpr std::uint64_t highs = 0x8080808080808080u;
  return ((~word | word << 1) & highs) >> 7;
}

// Returns the word of column ones times 0101..01h: its byte i holds the
// count of those in bytes 0 to i, its top byte the count of all eight.
inline std::uint64_t running_counts(std::uint64_t column_ones) {
  return column_ones * 0x0101010101010101u;
}

// Returns, for the running_counts of a word, how many bytes come before
// the one that holds the `n`-th (1 to 8) byte that takes a column; 8 when
// the word has fewer.
inline std::size_t bytes_before_nth_column(std::uint64_t counts, std::size_t n) {
  // A byte's count is at most 8, so setting its top bit and taking `n`
  // leaves that bit set exactly where the count reached `n`, and no byte
  // borrows from the next.
  constexpr std::uint64_t ones = 0x0101010101010101u;
  constexpr std::uint64_t highs = 0x8080808080808080u;
  const std::uint64_t reached = ((counts | highs) - n * ones) & highs;
  return static_cast<std::size_t>(std::countr_zero(reached)) >> 3;
}

// Returns the first byte at or after `from` that is below 32 or is the
// `n`-th (from 1) byte that takes a column, whichever comes first, with
// the count of bytes that take a column before it; eight bytes a step. A
// byte below 32 must stand somewhere after `from`, followed by at least
// 15 readable bytes.
inline column_search find_decision_byte_by_words(const unsigned char* from, std::size_t n) {
  std::size_t seen = 0;  // bytes that take a column before `from`
  for (;; from += 8) {
    const std::uint64_t word = first_byte_lowest(from);
    const std::uint64_t controls = control_bytes_in(word);
    std::uint64_t ones = column_ones_in(word);
    std::size_t before = 8;  // bytes of the step before the first below 32
    if (controls != 0) {
      before = static_cast<std::size_t>(std::countr_zero(controls)) >> 3;
      ones &= (std::uint64_t{1} << (8 * before)) - 1;
    }
    const std::uint64_t running = running_counts(ones);
    const std::size_t here = static_cast<std::size_t>(running >> 56);
    if (n - seen <= here) return {from + bytes_before_nth_column(running, n - seen), n - 1};
    if (controls != 0) return {from + before, seen + here};
    seen += here;
  }
}

#if defined(__SSE2__)
// Returns, for each of the sixteen bytes at `at`, -1 where it continues a
// character and 0 where it takes a column.
inline __m128i continuations_in(const unsigned char* at) {
  // As signed numbers the bytes 80h to BFh are exactly those below C0h.
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  return _mm_cmplt_epi8(bytes, _mm_set1_epi8(static_cast<char>(0xC0)));
}

// Returns where the `wanted`-th (from 1) byte that takes a column stands
// among the sixteen at `at`, which must hold that many; bytes after it
// may be of any kind.
inline const unsigned char* nth_column_in_sixteen(const unsigned char* at, std::size_t wanted) {
  const std::uint64_t first = running_counts(column_ones_in(first_byte_lowest(at)));
  const std::size_t in_first = static_cast<std::size_t>(first >> 56);
  if (wanted <= in_first) return at + bytes_before_nth_column(first, wanted);
  const std::uint64_t second = running_counts(column_ones_in(first_byte_lowest(at + 8)));
  return at + 8 + bytes_before_nth_column(second, wanted - in_first);
}

// Returns -1 in the first `left` bytes (all when 16 or more), 0 after them.
inline __m128i first_bytes(std::ptrdiff_t left) {
  alignas(16) static constexpr unsigned char edge[32] = {
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const std::ptrdiff_t shown = left < 16 ? left : 16;
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(edge + 16 - shown));
}

// Returns the sum of the sixteen bytes of `counts`.
inline std::size_t sum_of_bytes(__m128i counts) {
  const __m128i halves = _mm_sad_epu8(counts, _mm_setzero_si128());
  return static_cast<std::size_t>(_mm_cvtsi128_si32(halves)) +
         static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(halves, 8)));
}
#endif

// Returns the first byte at or after `from` that is below 32 or is the
// `n`-th (from 1) byte that takes a column, whichever comes first, with
// the count of bytes that take a column before it; sixteen bytes a step
// where the processor allows. A byte below 32 must stand somewhere after
// `from`, followed by at least 15 readable bytes.
inline column_search find_decision_byte(const unsigned char* from, std::size_t n) {
#if defined(__SSE2__)
  const __m128i one = _mm_set1_epi8(1);
  const __m128i highest_control = _mm_set1_epi8(31);
  std::size_t seen = 0;  // bytes that take a column before `from`
  for (;; from += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    // A byte is below 32 exactly when it equals its minimum with 31.
    const int controls =
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, highest_control), bytes));
    __m128i columns = _mm_andnot_si128(continuations_in(from), one);
    std::ptrdiff_t before = 16;  // bytes of the step before the first below 32
    if (controls != 0) {
      before = std::countr_zero(static_cast<unsigned>(controls));
      columns = _mm_and_si128(columns, first_bytes(before));
    }
    const std::size_t here = sum_of_bytes(columns);
    if (n - seen <= here) return {nth_column_in_sixteen(from, n - seen), n - 1};
    if (controls != 0) return {from + before, seen + here};
    seen += here;
  }
#else
  return find_decision_byte_by_words(from, n);
#endif
}
