// The bulk walk's scan where clusters are counted: among plain bytes, a
// code point can change where a cluster ends, or take other than one
// cell, only if its lead byte is one of a few. ASCII (but for DEL, a
// control of its own), the bytes that continue a character and the lead
// bytes of Latin, Greek and Cyrillic letters with no combining marks
// among them go by in bulk, each byte that takes a column one cluster of
// one cell; every other lead byte stops the scan, for the filter's code
// point steps.
#pragma once

#include <cstddef>
#include <span>

#include "scans/utf8_columns.h"

// A range of lead bytes, its two ends included.
struct lead_range {
  unsigned char first;  // the lowest
  unsigned char last;   // the highest
};

// The lead bytes under which every code point is of break property Other,
// not Extended_Pictographic, not wide and not default ignorable: each
// such code point is a cluster of its own, of one cell. The unit tests
// hold every code point under them to that against the table.
inline constexpr lead_range plain_leads_for_cells[] = {{0xC3, 0xCB}, {0xCE, 0xD1}, {0xD3, 0xD5}};
// Counting clusters, with no cells, the wide ideographs of U+4000 to
// U+9FFF go by too.
inline constexpr lead_range plain_leads_for_clusters[] = {
    {0xC3, 0xCB}, {0xCE, 0xD1}, {0xD3, 0xD5}, {0xE4, 0xE9}};

// Returns the plain lead bytes where clusters are counted, with cells
// where `cells`.
template <bool cells>
constexpr std::span<const lead_range> plain_leads() {
  if constexpr (cells) return plain_leads_for_cells;
  return plain_leads_for_clusters;
}

// Returns true when byte `b`, 32 or above, stops the bulk walk where
// clusters are counted, with cells where `cells`.
template <bool cells>
inline bool stops_cluster_walk(unsigned char b) {
  if (b == 0x7F) return true;
  if (b < 0xC0) return false;
  for (const lead_range& range : plain_leads<cells>()) {
    if (b >= range.first && b <= range.last) return false;
  }
  return true;
}

#if defined(__SSE2__)
// Returns -1 in each of the sixteen `bytes` that stops the walk, 0 in
// the others.
template <bool cells>
inline __m128i cluster_stops_in(__m128i bytes) {
  const __m128i lead = _mm_cmpeq_epi8(_mm_max_epu8(bytes, _mm_set1_epi8(static_cast<char>(0xC0))), bytes);
  __m128i plain = _mm_setzero_si128();
  for (const lead_range& range : plain_leads<cells>()) {
    // A byte lies in the range exactly when its distance above the first,
    // taken modulo 256, is at most the range's width.
    const __m128i above = _mm_sub_epi8(bytes, _mm_set1_epi8(static_cast<char>(range.first)));
    const __m128i width = _mm_set1_epi8(static_cast<char>(range.last - range.first));
    plain = _mm_or_si128(plain, _mm_cmpeq_epi8(_mm_min_epu8(above, width), above));
  }
  return _mm_or_si128(_mm_andnot_si128(plain, lead), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x7F)));
}
#endif

// Returns the first byte at or after `from` that is below 32, stops the
// walk (stops_cluster_walk) or is the `n`-th (from 1) byte that takes a
// column, whichever comes first, with the count of bytes that take a
// column before it; sixteen bytes a step where the processor allows. A
// byte below 32 must stand somewhere after `from`, followed by at least
// 15 readable bytes.
template <bool cells>
inline column_search find_cluster_stop(const unsigned char* from, std::size_t n) {
  std::size_t seen = 0;  // bytes that take a column before `from`
#if defined(__SSE2__)
  const __m128i one = _mm_set1_epi8(1);
  const __m128i highest_control = _mm_set1_epi8(31);
  for (;; from += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i controls = _mm_cmpeq_epi8(_mm_min_epu8(bytes, highest_control), bytes);
    const int stops = _mm_movemask_epi8(_mm_or_si128(controls, cluster_stops_in<cells>(bytes)));
    __m128i columns = _mm_andnot_si128(continuations_in(from), one);
    std::ptrdiff_t before = 16;  // bytes of the step before the first stop
    if (stops != 0) {
      before = std::countr_zero(static_cast<unsigned>(stops));
      columns = _mm_and_si128(columns, first_bytes(before));
    }
    const std::size_t here = sum_of_bytes(columns);
    if (n - seen <= here) return {nth_column_in_sixteen(from, n - seen), n - 1};
    if (stops != 0) return {from + before, seen + here};
    seen += here;
  }
#else
  for (;; ++from) {
    const unsigned char b = *from;
    if (b < 32 || stops_cluster_walk<cells>(b)) return {from, seen};
    if ((b & 0xC0) != 0x80 && ++seen == n) return {from, n - 1};
  }
#endif
}

// Returns how many bytes of the block at `at` make one valid UTF-8
// sequence, with its code point in `value`; 0 where they make none, or
// are cut by a byte below 32 (the block's end mark among them).
inline int sequence_in_block(const unsigned char* at, char32_t& value) {
  const unsigned char lead = at[0];
  if (lead < 0x80) {
    value = lead;
    return 1;
  }
  // Three bytes, as most of a text of ideographs or kana has, in one step.
  if (lead >= 0xE1 && lead <= 0xEF && lead != 0xED) {
    const unsigned char second = at[1];
    const unsigned char third = at[2];
    if (((second & 0xC0) | (third & 0xC0) >> 2) != 0xA0) return 0;
    value = char32_t(lead & 0x0F) << 12 | char32_t(second & 0x3F) << 6 | (third & 0x3F);
    return 3;
  }
  int length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // No overlong form, and no surrogate.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    // No overlong form, and nothing past 10FFFFh.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  char32_t point = lead & (0x7Fu >> length);
  for (int i = 1; i < length; ++i) {
    const unsigned char c = at[i];
    if (c < low || c > high) return 0;
    point = point << 6 | (c & 0x3Fu);
    low = 0x80;
    high = 0xBF;
  }
  value = point;
  return length;
}
