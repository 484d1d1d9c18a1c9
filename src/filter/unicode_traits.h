// What the filter knows of each code point, from the Unicode Character
// Database: its grapheme cluster break property, and whether it is
// Extended_Pictographic, wide (East Asian Width W or F) or default
// ignorable. The table itself is generated in the build.
#pragma once

#include <cstdint>

// The grapheme cluster break property, in the traits' low four bits.
enum grapheme_kind : unsigned char {
  kind_other,
  kind_cr,
  kind_lf,
  kind_control,
  kind_extend,
  kind_zwj,
  kind_regional_indicator,
  kind_prepend,
  kind_spacing_mark,
  kind_hangul_l,
  kind_hangul_v,
  kind_hangul_t,
  kind_hangul_lv,
  kind_hangul_lvt,
};

inline constexpr unsigned char kind_bits = 0x0F;     // the grapheme_kind
inline constexpr unsigned char pictographic = 0x10;  // Extended_Pictographic
inline constexpr unsigned char wide = 0x20;          // East Asian Width W or F
inline constexpr unsigned char ignorable = 0x40;     // Default_Ignorable_Code_Point

// The version of the Unicode Character Database the table comes from, as
// "15.0".
extern const char unicode_version[];

// The table, in two stages: for each block of 128 code points the number
// of its block of traits, and those blocks, each stored once.
inline constexpr unsigned unicode_block_shift = 7;
extern const std::uint8_t unicode_block_index[];
extern const std::uint8_t unicode_block_traits[];

// Returns the traits of `code_point`; those of an unassigned code point
// for any value past 10FFFFh.
inline unsigned char code_point_traits(char32_t code_point) {
  if (code_point > 0x10FFFF) return 0;
  const unsigned block = unicode_block_index[code_point >> unicode_block_shift];
  return unicode_block_traits[block << unicode_block_shift |
                              (code_point & ((1u << unicode_block_shift) - 1))];
}

// Returns the grapheme_kind in `traits`.
inline grapheme_kind kind_of(unsigned char traits) {
  return static_cast<grapheme_kind>(traits & kind_bits);
}
