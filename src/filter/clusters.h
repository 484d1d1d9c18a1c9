// User-perceived characters: how UTF-8 bytes make code points, where the
// extended grapheme clusters of Unicode Standard Annex #29 begin, and how
// many cells of a screen a cluster takes. The filter feeds these one code
// point at a time, so that no line is ever held.
#pragma once

#include <cstddef>

#include "filter/unicode_traits.h"

// Where a text stands among its clusters, as far as the rules for the
// next boundary need to know.
struct cluster_rules {
  grapheme_kind previous = kind_control;  // the kind of the code point before; a control at the start
  bool after_pictograph = false;          // the text ends in Extended_Pictographic Extend*
  bool pictograph_joined = false;         // ... followed by one ZWJ
  bool odd_indicators = false;            // the text ends in an odd number of regional indicators
};

// Returns true when a code point of `traits` begins a new cluster after
// the text `rules` stands at, and moves `rules` past it.
bool starts_cluster(cluster_rules& rules, unsigned char traits);

// Returns how many cells a cluster whose first code point has `traits`
// takes, as far as that code point tells: 0 for a default ignorable one,
// 2 for a wide one, 1 otherwise.
inline int first_cells(unsigned char traits) {
  if ((traits & ignorable) != 0) return 0;
  return (traits & wide) != 0 ? 2 : 1;
}

// Returns true when a code point of `traits` (`code_point` itself) that
// joins a cluster of 1 cell makes it 2: the emoji presentation selector
// FE0F, or the second of a pair of regional indicators.
inline bool widens_cluster(char32_t code_point, unsigned char traits) {
  return code_point == 0xFE0F || kind_of(traits) == kind_regional_indicator;
}

// A UTF-8 sequence taken one byte at a time.
struct code_point_bytes {
  unsigned char bytes[4] = {};  // the sequence so far
  unsigned char count = 0;      // its bytes; 0 when none is under way
  unsigned char needed = 0;     // continuation bytes still to come
  unsigned char low = 0x80;     // the least value the next one may have
  unsigned char high = 0xBF;    // the greatest
  char32_t value = 0;           // the code point's bits so far
};

// What a byte did to a sequence under way.
enum class utf8_step : unsigned char {
  more,      // taken; the sequence needs more bytes
  complete,  // taken; the sequence is a whole code point
  refused,   // not taken: it cannot continue the sequence, which is no code point
};

// Starts a sequence at byte `lead` (C0h or above) and returns `complete`
// for a byte that starts no valid sequence (C0h, C1h, F5h to FFh), which
// stands alone, `more` otherwise.
utf8_step start_sequence(code_point_bytes& sequence, unsigned char lead);

// Returns what byte `c` does to the sequence under way.
utf8_step continue_sequence(code_point_bytes& sequence, unsigned char c);
