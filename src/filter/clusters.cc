/*
 * Builds code points from UTF-8 one byte at a time: the lead byte sets the first value bits, the
 * number of bytes to come and the range of the second byte, which is where overlong forms,
 * surrogates and values past 10FFFFh are refused.
 */
#include "filter/clusters.h"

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
  // Only the second byte can have a narrowed range; later ones take 80h to BFh.
  sequence.low = 0x80;
  sequence.high = 0xBF;
  return --sequence.needed == 0 ? utf8_step::complete : utf8_step::more;
}
