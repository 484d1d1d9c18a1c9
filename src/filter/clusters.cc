#include "filter/clusters.h"

namespace {

// Returns true for the kinds after or before which a cluster always ends.
bool is_control_kind(grapheme_kind kind) {
  return kind == kind_control || kind == kind_cr || kind == kind_lf;
}

// Returns true when no boundary falls between a code point of kind
// `before` and one of `after` (with `traits`), the rules taken in their
// order.
bool joins(const cluster_rules& rules, grapheme_kind before, unsigned char traits) {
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

}  // namespace

bool starts_cluster(cluster_rules& rules, unsigned char traits) {
  const bool starts = !joins(rules, rules.previous, traits);
  const grapheme_kind kind = kind_of(traits);
  rules.pictograph_joined = rules.after_pictograph && kind == kind_zwj;
  rules.after_pictograph =
      (traits & pictographic) != 0 || (rules.after_pictograph && kind == kind_extend);
  rules.odd_indicators = kind == kind_regional_indicator && !rules.odd_indicators;
  rules.previous = kind;
  return starts;
}

utf8_step start_sequence(code_point_bytes& sequence, unsigned char lead) {
  sequence = {};
  sequence.bytes[0] = lead;
  sequence.count = 1;
  if (lead < 0xC2 || lead > 0xF4) return utf8_step::complete;
  if (lead < 0xE0) {
    sequence.needed = 1;
    sequence.value = lead & 0x1Fu;
  } else if (lead < 0xF0) {
    sequence.needed = 2;
    sequence.value = lead & 0x0Fu;
    // No overlong form, and no surrogate.
    if (lead == 0xE0) sequence.low = 0xA0;
    if (lead == 0xED) sequence.high = 0x9F;
  } else {
    sequence.needed = 3;
    sequence.value = lead & 0x07u;
    // No overlong form, and nothing past 10FFFFh.
    if (lead == 0xF0) sequence.low = 0x90;
    if (lead == 0xF4) sequence.high = 0x8F;
  }
  return utf8_step::more;
}

utf8_step continue_sequence(code_point_bytes& sequence, unsigned char c) {
  if (c < sequence.low || c > sequence.high) return utf8_step::refused;
  sequence.bytes[sequence.count++] = c;
  sequence.value = sequence.value << 6 | (c & 0x3Fu);
  sequence.low = 0x80;
  sequence.high = 0xBF;
  return --sequence.needed == 0 ? utf8_step::complete : utf8_step::more;
}
