/*
 * Holds the block-by-block UTF-8 check to a second decoder that sees the whole input at once and
 * works on code point values instead of byte ranges. Written cases state the expected answer,
 * which the decoder must confirm before the streaming check is tried; random texts take the
 * decoder's answer as the expected one. Each input is then handed over whole and cut in many
 * places, since the answer must not depend on where blocks end. The random generators have fixed
 * seeds or one taken from the input's size, so a failure comes back on the next run.
 */
#include "filter/utf8_start.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

// The answer for a whole input, found another way: the data is cut out
// first (the window, CR bytes dropped, up to a Ctrl-Z), then decoded
// into code points whose values are checked against each length's range.
// A character cut by the full window passes when some ending of it would
// be a code point in its range.
bool reference_is_text(std::string_view input) {
  std::string data;
  // Tells a character cut by the window, which may still pass, from one cut by the end of the
  // data, which may not. An input of exactly 65536 bytes counts as full.
  bool window_full = input.size() >= utf8_start_window;
  for (std::size_t i = 0; i < input.size() && i < utf8_start_window; ++i) {
    const unsigned char c = static_cast<unsigned char>(input[i]);
    if (c == 0x1A) {
      // Data that a Ctrl-Z ends was not cut by the window, however long the input is, so an
      // unfinished character before it must fail.
      window_full = false;
      break;
    }
    // A dropped CR still uses up an offset of the window, so `data` can be shorter than 64 KiB
    // although the window is full.
    if (c != '\r') data += static_cast<char>(c);
  }
  int long_characters = 0;
  for (std::size_t i = 0; i < data.size();) {
    const unsigned char lead = static_cast<unsigned char>(data[i]);
    // The top bits of the lead give the length: D0h >> 5 is 6, E2h >> 4 is 14, F0h >> 3 is 30.
    // Continuation bytes and F8h and above get 0. C0h, C1h and F5h to F7h get a length here and
    // are refused below by their values.
    const std::size_t length = lead < 0x80 ? 1 : lead >> 5 == 6 ? 2 : lead >> 4 == 14 ? 3 : lead >> 3 == 30 ? 4 : 0;
    if (length == 0) return false;
    const std::size_t present = std::min(length, data.size() - i);
    if (present < length && !window_full) return false;
    std::uint32_t value = lead & (0xFFu >> (length + 1));
    for (std::size_t k = 1; k < present; ++k) {
      const unsigned char c = static_cast<unsigned char>(data[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      value = value << 6 | (c & 0x3F);
    }
    // Every value the missing bytes could still make.
    const unsigned missing_bits = 6 * static_cast<unsigned>(length - present);
    // With nothing missing, low and high are both the value itself. For E2 82 cut before its third
    // byte the value is 82h and six bits are missing, so the range is 2080h to 20BFh.
    const std::uint32_t low = value << missing_bits;
    const std::uint32_t high = low | ((1u << missing_bits) - 1);
    // Indexed by length: the least code point that needs that many bytes, so a smaller value is an
    // overlong form.
    static constexpr std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    const std::uint32_t from = std::max(low, least[length]);
    const std::uint32_t to = std::min(high, std::uint32_t{0x10FFFF});
    // The character fails when no value in its range is allowed. ED alone could become D000h to
    // DFFFh and passes, as D000h is no surrogate; ED A0 could only become D800h to D83Fh and
    // fails. F5 alone starts at 140000h, above the upper limit, so `from` exceeds `to`.
    if (from > to || (from >= 0xD800 && to <= 0xDFFF)) return false;
    // A character cut by the window may pass, but it does not count towards the eight.
    if (length > 1 && present == length) ++long_characters;
    // For a cut character this steps past the end of `data`, which ends the loop.
    i += length;
  }
  return long_characters >= 8;
}

// Returns the answer for `input` handed over in blocks that end at `cuts`
// (ascending offsets), and checks on the way that a settled check stays
// settled and keeps its answer.
bool answer_in_blocks(std::string_view input, const std::vector<std::size_t>& cuts) {
  utf8_start start;
  std::size_t from = 0;
  bool settled_answer = false;
  bool was_settled = false;
  // Hands over the bytes from the last cut up to `to`. The cuts must ascend, because `to - from`
  // is unsigned and would wrap; equal cuts just give an empty block.
  auto hand_over = [&](std::size_t to) {
    look_at_utf8_start(start, reinterpret_cast<const unsigned char*>(input.data()) + from, to - from);
    from = to;
    // Blocks keep coming after the check has settled, which shows that it ignores them as its
    // contract says.
    if (was_settled) {
      EXPECT_TRUE(utf8_start_settled(start));
      EXPECT_EQ(utf8_start_is_text(start), settled_answer);
    } else if (utf8_start_settled(start)) {
      was_settled = true;
      settled_answer = utf8_start_is_text(start);
    }
  };
  for (const std::size_t cut : cuts) hand_over(cut);
  // The rest after the last cut; with no cuts this is the whole input in one block.
  hand_over(input.size());
  return utf8_start_is_text(start);
}

// Checks that `input` gets `expected` whole, cut once at every offset (or
// at every offset near `edge` and at some others when it is long), and in
// blocks of several fixed sizes.
void expect_answer_in_every_cut(std::string_view input, bool expected, const std::string& name) {
  // A mismatch here leaves this function, so the streaming check is not tried against an
  // expectation that the two sources disagree on.
  ASSERT_EQ(reference_is_text(input), expected) << name << ": the reference disagrees";
  EXPECT_EQ(answer_in_blocks(input, {}), expected) << name << " whole";
  std::vector<std::size_t> offsets;
  if (input.size() <= 4096) {
    for (std::size_t at = 0; at <= input.size(); ++at) offsets.push_back(at);
  } else {
    // Trying every offset of a 64 KiB input would take too long, so all cuts lie close to the
    // window's edge, where the state at the cut matters most, and 300 more fall anywhere.
    for (std::size_t at = utf8_start_window - 24; at <= utf8_start_window + 8; ++at) {
      if (at <= input.size()) offsets.push_back(at);
    }
    std::mt19937 random(static_cast<unsigned>(input.size()));
    for (int i = 0; i < 300; ++i) offsets.push_back(random() % (input.size() + 1));
  }
  for (const std::size_t at : offsets) {
    EXPECT_EQ(answer_in_blocks(input, {at}), expected) << name << " cut at " << at;
  }
  // Blocks of 65535 leave one byte of the window to the second block, and blocks of 65536 fill it
  // exactly.
  for (const std::size_t block : {1u, 2u, 3u, 7u, 16u, 8192u, 65535u, 65536u}) {
    if (input.size() > 4096 && block < 7) continue;
    std::vector<std::size_t> cuts;
    for (std::size_t at = block; at < input.size(); at += block) cuts.push_back(at);
    EXPECT_EQ(answer_in_blocks(input, cuts), expected) << name << " in blocks of " << block;
  }
}

std::string repeated(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

struct start_case {
  const char* name;
  std::string input;
  bool is_text;
};

TEST(Utf8Start, SmallTextsInEveryCut) {
  // Already enough long characters, so in the cases that append to it the tail alone decides the
  // answer.
  const std::string eight = "Привет, мр";  // eight letters of two bytes
  // A literal with a NUL inside needs the `s` suffix, or the string would end there. "\xD0" "a" is
  // split because a hex escape would take the `a` as another digit.
  const start_case cases[] = {
      {"a Russian sentence", "Привет, мир! Как дела?\r\n", true},
      {"exactly eight two-byte letters", eight, true},
      {"seven two-byte letters", "Привет м", false},
      {"eight three-byte characters", repeated("€", 8), true},
      {"eight four-byte characters", repeated("\xF0\x9F\x98\x80", 8), true},
      {"the last code point", repeated("\xF4\x8F\xBF\xBF", 8), true},
      {"the edges around the surrogates", eight + "\xED\x9F\xBF\xEE\x80\x80", true},
      {"the least of each length", eight + "\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80", true},
      {"tabs, controls and NUL among letters", "\tП\aр\0и\x1bв\fе\x7fт, м\tи"s, true},
      {"CR bytes inside characters", repeated("\xD0\r\xBF", 8), true},
      {"a byte order mark and eight letters", "\xEF\xBB\xBF" + eight, true},
      {"a Ctrl-Z after the eighth letter ends the data", eight + "\x1A\xFF\xFF", true},
      {"a Ctrl-Z before the eighth letter", "Привет м\x1Aир", false},
      {"a Ctrl-Z inside a character", eight + "\xD0\x1A\xBF", false},
      {"empty", "", false},
      {"plain ASCII", "Hello, world, and every other plain letter\r\n", false},
      {"CP866 that happens to be UTF-8", "\xE1\xA0\xA4 \xE0\xA0\xA9", false},  // сад рай
      {"a CP866 sentence", "\x8F\xE0\xA8\xA2\xA5\xE2, \xAC\xA8\xE0!", false},  // Привет, мир!
      {"overlong C0 80", eight + "\xC0\x80", false},
      {"overlong C1 BF", eight + "\xC1\xBF", false},
      {"overlong E0 9F BF", eight + "\xE0\x9F\xBF", false},
      {"overlong F0 8F BF BF", eight + "\xF0\x8F\xBF\xBF", false},
      {"the first surrogate", eight + "\xED\xA0\x80", false},
      {"the last surrogate", eight + "\xED\xBF\xBF", false},
      {"past U+10FFFF with F4", eight + "\xF4\x90\x80\x80", false},
      {"past U+10FFFF with F5", eight + "\xF5\x80\x80\x80", false},
      {"FE and FF", eight + "\xFE\xFF", false},
      {"a stray continuation byte", eight + "\x80", false},
      {"a stray continuation byte first", "\xBF" + eight, false},
      {"a continuation too many", eight + "\xD0\xBF\xBF", false},
      {"a lead byte before ASCII", eight + "\xD0" "a", false},
      {"a four-byte lead before a two-byte lead", eight + "\xF0\x9F\xD0\xBF", false},
      {"cut by the end of the data after its lead", eight + "\xD0", false},
      {"cut by the end of the data after three bytes", eight + "\xF0\x9F\x98", false},
  };
  for (const start_case& c : cases) expect_answer_in_every_cut(c.input, c.is_text, c.name);
}

TEST(Utf8Start, TheWindowsEdge) {
  // One letter more than needed, so the cases that start with it turn on what happens at the edge
  // and not on the count.
  const std::string letters = "Привет, мир";  // nine long characters
  // Returns `head` and filler up to `at`, then `tail`.
  auto at_offset = [](const std::string& head, std::size_t at, const std::string& tail) {
    std::string text = head;
    // The filler is one byte a step, so `tail` begins exactly at offset `at`.
    for (std::size_t i = 0; text.size() < at; ++i) text += i % 61 == 60 ? '\n' : 'x';
    return text + tail;
  };
  const std::size_t w = utf8_start_window;
  // A tail at w - 1 has only its first byte inside the window: of D0 BF the BF is never looked at,
  // and the letter passes as cut. The same D0 at w - 2 with nothing behind it leaves the input at
  // 65535 bytes, so the window is not full and the answer is false.
  const start_case cases[] = {
      {"a letter cut after its lead, more behind", at_offset(letters, w - 1, "\xD0\xBF yes"), true},
      {"a letter cut after its lead, nothing behind", at_offset(letters, w - 1, "\xD0"), true},
      {"the full window ending a letter whole", at_offset(letters, w - 2, "\xD0\xBF"), true},
      {"a four-byte character cut after three", at_offset(letters, w - 3, "\xF0\x9F\x98\x80"), true},
      {"a three-byte character cut after two", at_offset(letters, w - 2, "\xE2\x82\xAC"), true},
      {"a cut beginning of a surrogate", at_offset(letters, w - 2, "\xED\xA0\x80"), false},
      {"a cut beginning of an overlong form", at_offset(letters, w - 2, "\xE0\x80\x80"), false},
      {"a cut lead that could begin one", at_offset(letters, w - 1, "\xF4\x8F"), true},
      {"a cut lead that never begins one", at_offset(letters, w - 1, "\xF5\x80"), false},
      {"a bad byte the window's last", at_offset(letters, w - 1, "\xFF"), false},
      {"a bad byte just past the window", at_offset(letters, w, "\xFF\x80\xC0"), true},
      {"a letter cut by the data's end before the window fills",
       at_offset(letters, w - 2, "\xD0"), false},
      {"a letter cut by a Ctrl-Z at the window's last byte",
       at_offset(letters, w - 2, "\xD0\x1A"), false},
      {"a letter that CR bytes carry over the edge", at_offset(letters, w - 2, "\xD0\r\xBF"), true},
      {"seven letters inside, the eighth past it", at_offset("Привет м", w, "Жж"), false},
      {"the eighth letter cut by the edge", at_offset("Привет м", w - 1, "\xD0\xBF"), false},
      {"the eighth letter the window's last", at_offset("Привет м", w - 2, "\xD0\xBF"), true},
      {"the long letters at the window's end", at_offset("", w - 18, "Привет, мр"), true},
  };
  for (const start_case& c : cases) expect_answer_in_every_cut(c.input, c.is_text, c.name);
}

// Returns a random text of pieces: characters of every length (mostly at
// the edges of their ranges), and now and then a CR, a Ctrl-Z or a byte
// that breaks the rules.
std::string random_text(std::mt19937& random, std::size_t pieces) {
  // Ten of these fifteen pieces are long characters, so a text needs about twelve pieces to reach
  // eight of them, and both answers turn up.
  static const char* const good[] = {"a", "\t", "\r\n", "\0", "\x7F", "\xC2\x80", "\xDF\xBF",
                                     "Ж", "\xE0\xA0\x80", "\xED\x9F\xBF", "\xEE\x80\x80",
                                     "\xEF\xBF\xBF", "€", "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF"};
  // These do not settle the answer by themselves: a CR is harmless, and D0 followed by 80 makes a
  // whole letter.
  static const char* const odd[] = {"\r", "\x1A", "\x80", "\xBF", "\xC0\xAF", "\xC1", "\xE0\x9F\x80",
                                    "\xED\xA0\x80", "\xF0\x8F\xBF\xBF", "\xF4\x90\x80\x80",
                                    "\xF5", "\xFF", "\xD0", "\xE2\x82", "\xF0\x9F\x98"};
  std::string text;
  for (std::size_t i = 0; i < pieces; ++i) {
    const bool bad = random() % 24 == 0;
    const char* piece = bad ? odd[random() % std::size(odd)] : good[random() % std::size(good)];
    // The NUL piece has length 0 as a C string, so its one byte is given explicitly.
    text.append(piece, piece[0] == '\0' ? 1 : std::char_traits<char>::length(piece));
  }
  return text;
}

TEST(Utf8Start, RandomTextsAgreeWithTheReferenceInEveryCut) {
  std::mt19937 random(26);
  int texts = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    const std::string text = random_text(random, 4 + random() % 24);
    const bool expected = reference_is_text(text);
    texts += expected ? 1 : 0;
    ASSERT_EQ(answer_in_blocks(text, {}), expected) << testing::PrintToString(text);
    for (std::size_t at = 0; at <= text.size(); ++at) {
      ASSERT_EQ(answer_in_blocks(text, {at}), expected) << testing::PrintToString(text) << " at " << at;
    }
    std::vector<std::size_t> cuts;
    // The first cut is at 0, so the check also meets an empty block before any data; the later
    // blocks are 1 to 5 bytes long.
    for (std::size_t at = 0; at < text.size(); at += 1 + random() % 5) cuts.push_back(at);
    ASSERT_EQ(answer_in_blocks(text, cuts), expected) << testing::PrintToString(text);
  }
  // Both answers must have been met often enough to mean something.
  EXPECT_GT(texts, 300);
  // Together with the line above, each answer must come up more than 300 times in the 3000 trials.
  EXPECT_LT(texts, 2700);
}

TEST(Utf8Start, RandomLongTextsAroundTheWindow) {
  std::mt19937 random(64);
  for (int trial = 0; trial < 40; ++trial) {
    std::string text = "Привет, мир";
    while (text.size() < utf8_start_window - 40) text += random() % 2 == 0 ? "Жx" : "a b";
    text += random_text(random, 20 + random() % 30);
    expect_answer_in_every_cut(text, reference_is_text(text), "long text " + std::to_string(trial));
  }
}

}  // namespace
