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

// Returns true for the kinds after or before which a cluster always ends.
inline bool is_control_kind(grapheme_kind kind) {
  return kind == kind_control || kind == kind_cr || kind == kind_lf;
}

// Returns true when no boundary falls between a code point of kind
// `before` and one of `after` (with `traits`), the rules taken in their
// order.
inline bool joins(const cluster_rules& rules, grapheme_kind before, unsigned char traits) {
  const grapheme_kind after = kind_of(traits);
  if (before == kind_cr && after == kind_lf) return true;
  if (is_control_kind(before) || is_control_kind(after)) return false;
  // Hangul syllable sequences.
  if (before == kind_hangul_l && (after == kind_hangul_l || after == kind_hangul_v ||
                                  after == kind_hangul_lv || after == kind_hangul_lvt)) {
    return true;
  }
  if ((before == kind_hangul_lv || before == kind_hangul_v) &&
      (after == kind_hangul_v || after == kind_hangul_t)) {
    return true;
  }
  if ((before == kind_hangul_lvt || before == kind_hangul_t) && after == kind_hangul_t) return true;
  if (after == kind_extend || after == kind_zwj || after == kind_spacing_mark) return true;
  if (before == kind_prepend) return true;
  // An emoji sequence joined by ZWJ, and the pairs of regional indicators.
  if (rules.pictograph_joined && (traits & pictographic) != 0) return true;
  return before == kind_regional_indicator && after == kind_regional_indicator &&
         rules.odd_indicators;
}

// Returns true when a code point of `traits` begins a new cluster after
// the text `rules` stands at, and moves `rules` past it.
inline bool starts_cluster(cluster_rules& rules, unsigned char traits) {
  const bool starts = !joins(rules, rules.previous, traits);
  const grapheme_kind kind = kind_of(traits);
  rules.pictograph_joined = rules.after_pictograph && kind == kind_zwj;
  rules.after_pictograph =
      (traits & pictographic) != 0 || (rules.after_pictograph && kind == kind_extend);
  rules.odd_indicators = kind == kind_regional_indicator && !rules.odd_indicators;
  rules.previous = kind;
  return starts;
}

// Returns how many cells a cluster whose first code point has `traits`
// takes, as far as that code point tells: 0 for a default ignorable one,
// 2 for a wide one, 1 otherwise.
inline int first_cells(unsigned char traits) {
  if ((traits & ignorable) != 0) return 0;
  return (traits & wide) != 0 ? 2 : 1;
}

// Returns true when a code point of `traits` (`code_point` itself) that
// joins a cluster of 1 cell, after a code point of kind `before`, makes
// it 2: the emoji presentation selector FE0F, or the second of a pair of
// regional indicators.
inline bool widens_cluster(char32_t code_point, unsigned char traits, grapheme_kind before) {
  return code_point == 0xFE0F ||
         (kind_of(traits) == kind_regional_indicator && before == kind_regional_indicator);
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
