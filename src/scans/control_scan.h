// The search for the next byte below 32 in a block of text: every other
// byte passes text mode and the filter unchanged, so only these bytes
// need a decision. Sixteen bytes are looked at per step where the
// processor has SSE2, eight per step elsewhere; both give the same result.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif


// Returns a mask with the top bit set in each byte of `word` below 32;
// the lowest set bit marks the first such byte, higher ones may be false.
inline std::uint64_t control_bytes_in(std::uint64_t word) {
  // A byte is below 32 exactly when its top three bits are clear.
  constexpr std::uint64_t top_bits = 0xE0E0E0E0E0E0E0E0u;
  constexpr std::uint64_t ones = 0x0101010101010101u;
  constexpr std::uint64_t highs = 0x8080808080808080u;
  const std::uint64_t kept = word & top_bits;
  return (kept - ones) & ~kept & highs;
}

// Returns how many bytes come before the one that `mask` marks first.
inline std::size_t bytes_before(std::uint64_t mask) {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<std::size_t>(std::countr_zero(mask)) >> 3;
  } else {
    return static_cast<std::size_t>(std::countl_zero(mask)) >> 3;
  }
}

// Returns the first byte below 32 at or after `from`, eight bytes a step.
// A byte below 32 must stand somewhere after `from`, followed by at
// least seven readable bytes: a block's end mark does that.
inline const unsigned char* find_control_byte_by_words(const unsigned char* from) {
  for (;; from += 8) {
    std::uint64_t word;
    std::memcpy(&word, from, sizeof word);
    if (const std::uint64_t mask = control_bytes_in(word); mask != 0) {
      return from + bytes_before(mask);
    }
  }
}

// Returns the first byte below 32 at or after `from`, with the same
// demand as find_control_byte_by_words and sixteen bytes a step where
// the processor allows.
inline const unsigned char* find_control_byte(const unsigned char* from) {
#if defined(__SSE2__)
  const __m128i top_bits = _mm_set1_epi8(static_cast<char>(0xE0));
  const __m128i zero = _mm_setzero_si128();
  for (;; from += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    // A byte is below 32 exactly when its top three bits are clear: one
    // operation on the loaded bytes, so that they need no second copy.
    const __m128i low = _mm_cmpeq_epi8(_mm_and_si128(bytes, top_bits), zero);
    if (const int mask = _mm_movemask_epi8(low); mask != 0) {
      return from + std::countr_zero(static_cast<unsigned>(mask));
    }
  }
#else
  return find_control_byte_by_words(from);
#endif
}
