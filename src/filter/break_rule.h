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
