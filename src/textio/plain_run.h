// The bulk step shared by reader and writer: a run of bytes above 31,
// which text mode leaves alone on the way in and on the way out.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "textio/text_reader.h"
#include "textio/text_writer.h"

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

// Returns how many bytes were copied from `reader` to `writer`: the next
// bytes as long as they are above 31, at most `most` of them, stopping
// early at the end of the reader's block or of the writer's buffer.
inline std::size_t copy_plain_run(text_reader& reader, text_writer& writer, std::size_t most) {
  if (reader.next == reader.limit && !refill_reader(reader)) return 0;
  if (writer.used == writer.capacity) flush_writer(writer);
  const unsigned char* from = reader.next;
  unsigned char* to = writer.buffer.get() + writer.used;
  std::size_t left = static_cast<std::size_t>(reader.limit - from);
  const std::size_t room = writer.capacity - writer.used;
  if (room < left) left = room;
  if (most < left) left = most;
  const unsigned char* const start = from;
  // Eight bytes at a time, each word stored whole before it is looked at:
  // the bytes past the run are overwritten by whatever comes next.
  while (left >= 8) {
    std::uint64_t word;
    std::memcpy(&word, from, sizeof word);
    std::memcpy(to, &word, sizeof word);
    if (const std::uint64_t mask = control_bytes_in(word); mask != 0) {
      from += bytes_before(mask);
      left = 0;
      break;
    }
    from += 8;
    to += 8;
    left -= 8;
  }
  for (; left > 0 && *from > 31; --left) *to++ = *from++;
  const auto copied = static_cast<std::size_t>(from - start);
  reader.next = from;
  writer.used += copied;
  return copied;
}
