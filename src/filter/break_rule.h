// Where the filter breaks a line: before the byte that brings the column
// to the limit. That byte opens the new line and counts 0 there, so after
// the first break on a line the next falls `limit` bytes that take a
// column later; a limit of 1 or less breaks before every such byte. Every
// byte takes a column, except, when characters are counted, the bytes
// from 80h to BFh that continue a UTF-8 character. Both the bulk walk
// over plain bytes and the byte-at-a-time steps ask here.
#pragma once

#include <cstdint>

#include "scans/scans.h"
#include "textio/text_streams.h"

static_assert(readable_from_run_end >= 15, "the column scans load up to 15 bytes past a run's end");

// Returns which of the bytes that take a column after `column`, counted
// from 1, fires the next break under `limit`.
inline std::int64_t firing_column_byte(std::int64_t column, std::int64_t limit) {
  return limit - column > 1 ? limit - column : 1;
}

// The next byte of a run of plain bytes that needs the filter's decision.
struct break_search {
  const unsigned char* at;  // the byte that fires the next break, or the run's end
  std::int64_t columns;     // bytes that take a column before `at`
};

// Returns true when byte `c` takes a column where characters are counted.
inline bool takes_character_column(int c) { return (c & 0xC0) != 0x80; }

// The last bytes of the data before a walk through the reader's block,
// CR bytes left out as reading drops them: enough to see whether a byte
// stands inside a UTF-8 character that started before.
struct recent_bytes {
  unsigned char bytes[3] = {};  // the bytes, the latest last
  int count = 0;                // how many there are
};

// Adds byte `c` to the recent bytes.
inline void remember_byte(recent_bytes& recent, unsigned char c) {
  if (recent.count == 3) {
    recent.bytes[0] = recent.bytes[1];
    recent.bytes[1] = recent.bytes[2];
    recent.count = 2;
  }
  recent.bytes[recent.count++] = c;
}

// Adds the last of the bytes from `from` up to `to`, CR bytes left out,
// to the recent bytes.
inline void remember_bytes(recent_bytes& recent, const unsigned char* from, const unsigned char* to) {
  const unsigned char* at = to;
  for (int kept = 0; kept < 3 && at > from;) kept += *--at != '\r';
  for (; at < to; ++at) {
    if (*at != '\r') remember_byte(recent, *at);
  }
}

// Returns true when the byte at `at` (one from 80h to BFh, which
// continues a UTF-8 character) stands inside a character whose first
// bytes come before it: its lead byte is at most three bytes back, with
// only continuation bytes between, fewer than the lead byte calls for.
// The bytes before are those of the walk from `from`, CR bytes aside, and
// then `before`. A byte from 80h to BFh in a text that is no UTF-8 there
// is no part of a character, and splits none.
inline bool inside_character(const unsigned char* at, const unsigned char* from,
                             const recent_bytes& before) {
  int earlier = before.count;
  for (int back = 1; back <= 3;) {
    unsigned char c;
    if (at > from) {
      c = *--at;
      if (c == '\r') continue;
    } else if (earlier > 0) {
      c = before.bytes[--earlier];
    } else {
      return false;
    }
    if (takes_character_column(c)) {
      const int length = c >= 0xF5 ? 0 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
      return back < length;
    }
    ++back;
  }
  return false;
}

// Returns where the next break falls in the run of plain bytes from
// `from` up to `end` (the first byte below 32), the column standing at
// `column` before it, or the run's end with the columns of the whole run
// when no break falls in it. Where characters are counted, the bytes
// that continue one take no column, and `end` need not be known: the one
// scan finds the run's end and the break alike.
template <bool count_characters>
inline break_search next_break(const unsigned char* from, const unsigned char* end,
                               std::int64_t column, std::int64_t limit) {
  const std::int64_t fires = firing_column_byte(column, limit);
  if constexpr (count_characters) {
    const column_search found = find_decision_byte(from, static_cast<std::size_t>(fires));
    return {found.at, static_cast<std::int64_t>(found.columns)};
  } else {
    if (fires <= end - from) return {from + fires - 1, fires - 1};
    return {end, end - from};
  }
}

// Returns where the next break falls in the run of plain bytes from
// `from` where clusters are counted (with cells where `cells`), the
// column standing at `column` before it, or the first byte that ends the
// run or stops the walk (stops_cluster_walk), with the columns before it.
template <bool cells>
inline break_search next_cluster_break(const unsigned char* from, std::int64_t column,
                                       std::int64_t limit) {
  const std::int64_t fires = firing_column_byte(column, limit);
  const column_search found = find_cluster_stop<cells>(from, static_cast<std::size_t>(fires));
  return {found.at, static_cast<std::int64_t>(found.columns)};
}
