/*
 * Checks where clusters begin at three levels: the rules alone, the whole filter run in memory,
 * and the tables and scan behind the bulk walk. The lines of the Annex's test file drive the first
 * two: they are parsed into code points and boundaries, fed to starts_cluster, then encoded again
 * and sent through the filter at a limit of 1. A table of hand-written cases adds limits, cell
 * widths, reports and totals, each repeated over several block sizes that must not change the
 * result. The last two tests hold the bulk shortcuts to the traits of single code points and to a
 * plain byte loop.
 */
#include "filter/clusters.h"

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scans/scans.h"
#include "memory_run.h"
#include "test_support.h"

namespace {

// Returns `code_point` in UTF-8.
std::string utf8(char32_t code_point) {
  // The limits 80h, 800h and 10000h pick the shortest form. U+0301, for one, gives C0h | 0Ch = CCh
  // and 80h | 01h = 81h; the shifts bind tighter than the `|`.
  std::string out;
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | code_point >> 6);
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | code_point >> 12);
    out += static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code_point >> 18);
    out += static_cast<char>(0x80 | (code_point >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
  return out;
}

// One case of the Annex's test file: its code points, and before which of
// them (after the first) a boundary falls.
struct annex_case {
  std::string text;                 // the line as the file gives it
  std::vector<char32_t> points;     // its code points
  std::vector<bool> boundary_before;  // for each code point after the first
};

// Returns the case that `line` ("/ 0020 x 0308 / 0020 /") gives.
annex_case parse_annex_case(const std::string& line) {
  annex_case parsed{line, {}, {}};
  std::istringstream words(line);
  std::string word;
  // Holds the last mark read until the code point after it arrives. "/ 0020 x 0308 / 0020 /" gives
  // the points 20h, 308h, 20h and the boundaries false, true.
  bool boundary = true;
  while (words >> word) {
    if (word == "/" || word == "x") {
      boundary = word == "/";
    } else {
      // The mark before the first code point is not kept, and the closing one has no code point
      // after it, so `boundary_before` is one shorter than `points`.
      if (!parsed.points.empty()) parsed.boundary_before.push_back(boundary);
      // std::stoul throws on a word that is no hexadecimal number, so a malformed line fails the
      // test rather than being skipped.
      parsed.points.push_back(static_cast<char32_t>(std::stoul(word, nullptr, 16)));
    }
  }
  return parsed;
}

const char* const annex_lines[] = {
#include "grapheme_break_test.inc"
};

TEST(Clusters, EveryCaseOfTheAnnexTestFile) {
  int cases = 0;
  for (const char* const line : annex_lines) {
    const annex_case c = parse_annex_case(line);
    ASSERT_FALSE(c.points.empty()) << line;
    ++cases;
    cluster_rules rules;
    // The result for the first code point is not looked at, but the call must be made: it moves
    // `rules` past that code point, and the next answer depends on it.
    starts_cluster(rules, code_point_traits(c.points[0]));
    for (std::size_t i = 1; i < c.points.size(); ++i) {
      // The call also moves `rules` on, so it must run exactly once for each code point, in order.
      // Entry i - 1 belongs to code point i, as the first has none.
      EXPECT_EQ(starts_cluster(rules, code_point_traits(c.points[i])), c.boundary_before[i - 1])
          << line << " before code point " << i;
    }
  }
  // Without this, a list cut short would still pass, as the loop checks only the lines it is
  // given.
  EXPECT_GT(cases, 600);
}

TEST(Clusters, TheFilterBreaksOnlyBetweenTheAnnexClusters) {
  // At a limit of 1 every cluster opens a line of its own, so the output
  // shows each boundary as a line end. Controls and CR are left out: the
  // reader drops CR, and a control is replaced.
  for (const char* const line : annex_lines) {
    const annex_case c = parse_annex_case(line);
    bool has_control = false;
    for (const char32_t point : c.points) has_control |= point < 0x20;
    if (has_control) continue;
    std::string input = utf8(c.points[0]);
    // At a limit of 1 even the first cluster is broken before: column 0 + 1 reaches the limit.
    // Hence the line end at the front, and one break for each cluster.
    std::string expected = "\n" + input;
    int clusters = 1;
    for (std::size_t i = 1; i < c.points.size(); ++i) {
      if (c.boundary_before[i - 1]) {
        expected += "\n";
        ++clusters;
      }
      expected += utf8(c.points[i]);
      // No line feed is added, so a cluster or sequence still open is closed by the end of the
      // data alone.
      input += utf8(c.points[i]);
    }
    // The block sizes are there to cut the text at different places, inside code points and
    // clusters too; output and break count must come out the same for each.
    for (const std::size_t block : {0, 1, 2, 3, 7}) {
      const test::filter_run result = test::run_in_memory(input, 1, false, block, block + 1, 0, true);
      EXPECT_EQ(result.output, test::dos(expected)) << line << ", block " << block;
      EXPECT_EQ(result.totals.break_count, clusters) << line << ", block " << block;
    }
  }
}

// Returns the console line for a break in input line `n`.
std::string broke(std::int64_t n) {
  return test::dos(test::cp866("Перенос строки " + std::to_string(n) + "\n"));
}

// One input with everything the run must give for it. The expected values hold for each form of
// line end and each block size that the test tries.
struct cluster_case {
  // GoogleTest makes this part of the test's name, so it must be unique and hold only letters,
  // digits and underscores.
  const char* name;            // what the case shows
  std::string input;           // bytes as the reader delivers them
  // A break falls before the cluster that would bring the column to the limit, so a line the input
  // opens holds at most limit - 1 columns. The cluster that fires counts one less on its new line,
  // which can therefore hold as many columns as the limit.
  std::int16_t limit;          // line_limit
  bool cells;                  // --width rather than --utf8
  std::string output;          // bytes the filter writes, before CR LF translation
  // A line appears once for each break in it. Under a negative limit the line feed is broken
  // before as well, after the line was counted as ended, so that break is reported for the next
  // line: "e", accent, line feed at -1 gives 1, 2.
  std::vector<int> breaks_in;  // the input line of each break, in order
  // Measured on input lines, not output lines, with the line feed as one column: "日本\n" in cells
  // is 2 + 2 + 1 = 5. Only a line feed records a length, so an input without one expects 0.
  std::int64_t longest_line;   // the longest line, in clusters or cells
};

// GoogleTest finds this by the argument's type, so it must stay in the namespace of cluster_case;
// a failure then shows the case's name instead of its raw bytes.
void PrintTo(const cluster_case& c, std::ostream* out) { *out << c.name; }

class cluster_rule : public ::testing::TestWithParam<cluster_case> {};

const std::string accent = "\u0301";
const std::string heart = "\u2764";
const std::string emoji_presentation = "\uFE0F";
const std::string zwj = "\u200D";
// Five code points that the rules keep as one cluster: each ZWJ joins the pictograph before it,
// and the pictograph after it joins in turn. `zwj` must be defined above, since objects at file
// scope are initialized in the order they are written.
const std::string family = "\U0001F468" + zwj + "\U0001F469" + zwj + "\U0001F467";
// Two regional indicators, which make one cluster. With `germany` right after it, only the odd or
// even count of indicators tells that a boundary falls between the second and the third.
const std::string france = "\U0001F1EB\U0001F1F7";
const std::string germany = "\U0001F1E9\U0001F1EA";
const std::string thumb_medium = "\U0001F44D\U0001F3FD";
const std::string hangul_lvt = "\u1100\u1161\u11A8";
// What the filter writes for a tab, whatever the column it stands at.
const std::string eight = "        ";
// Long enough to overflow the 64 bytes a waiting cluster may hold. After the heart's 3 bytes, 30
// marks of 2 bytes make 63; the next would make 65, so the cluster is placed as one cell before
// the selector is seen.
const std::string forty_accents = [] {
  std::string marks;
  for (int i = 0; i < 40; ++i) marks += "\u0301";
  return marks;
}();

// The keycap case shows how a width known late moves a break. At limit 4, "ab" leaves the column
// at 2, and the digit would bring it to 3, one short of the limit, so it waits. The selector makes
// it two cells, 2 + 2 reaches 4, and the break falls before the digit, whose cluster counts 1 on
// the new line. The length is 2 + 2 + 2 cells and the line feed, 7.
INSTANTIATE_TEST_SUITE_P(
    Clusters, cluster_rule,
    ::testing::Values(
        // --utf8: one column a cluster.
        cluster_case{"accent_stays_with_its_letter", "e" + accent + "e" + accent + "e" + accent +
                     "e" + accent + "\n", 3, false,
                     "e" + accent + "e" + accent + "\ne" + accent + "e" + accent + "\n", {1}, 5},
        cluster_case{"accented_cyrillic", "за" + accent + "мок\n", 4, false,
                     "за" + accent + "м\nок\n", {1}, 6},
        cluster_case{"zwj_sequence_is_one", family + family + family, 2, false,
                     family + "\n" + family + family, {1}, 0},
        cluster_case{"flags_are_pairs", france + germany + "\U0001F1EB", 2, false,
                     france + "\n" + germany + "\U0001F1EB", {1}, 0},
        cluster_case{"variation_selector_joins", heart + emoji_presentation + heart, 2, false,
                     heart + emoji_presentation + "\n" + heart, {1}, 0},
        cluster_case{"skin_tone_joins", thumb_medium + thumb_medium, 2, false,
                     thumb_medium + "\n" + thumb_medium, {1}, 0},
        cluster_case{"hangul_syllable_sequence", hangul_lvt + hangul_lvt, 2, false,
                     hangul_lvt + "\n" + hangul_lvt, {1}, 0},
        cluster_case{"prepended_mark_takes_the_digit", "\u06001\u06002", 2, false,
                     "\u06001\n\u06002", {1}, 0},
        // With one cell left, a selector that makes the cluster two cells
        // sends it whole to the next line, also past a lone CR, which the
        // reader drops and which ends no cluster.
        cluster_case{"one_cell_left_a_selector_widens_a_letter", "ab\u0436" + emoji_presentation + "c",
                     4, true, "ab\n\u0436" + emoji_presentation + "c", {1}, 0},
        cluster_case{"one_cell_left_a_selector_past_a_cr_widens_a_letter",
                     "ab\u0436\r" + emoji_presentation + "c", 4, true,
                     "ab\n\u0436" + emoji_presentation + "c", {1}, 0},
        cluster_case{"one_cell_left_a_selector_past_a_cr_widens_an_invalid_lead",
                     "ab\xD1\r" + emoji_presentation + "c", 4, true,
                     "ab\n\xD1" + emoji_presentation + "c", {1}, 0},
        cluster_case{"stray_byte_beside_an_accent", "a\x80" + accent + "b", 2, false,
                     "a\x80" + accent + "\nb", {1}, 0},
        cluster_case{"invalid_lead_takes_an_accent", "\xC0" + accent + "x", 2, false,
                     "\xC0" + accent + "\nx", {1}, 0},
        cluster_case{"cut_sequence_takes_an_accent", "\xE3\x81" + accent + "x", 2, false,
                     "\xE3\x81" + accent + "\nx", {1}, 0},
        cluster_case{"accent_after_del_stands_alone", "\x7F" + accent, 2, false,
                     "\x7F\n" + accent, {1}, 0},
        cluster_case{"accent_after_a_line_end_stands_alone", "a\n" + accent + "b\n", 2, false,
                     "a\n" + accent + "\nb\n", {2}, 3},
        cluster_case{"accent_after_the_mark", "\xEF\xBB\xBF" + accent + "a", 2, false,
                     "\xEF\xBB\xBF" + accent + "\na", {1}, 0},
        cluster_case{"utf8_counts_an_ignorable_one", "a\u200Bbc", 3, false, "a\u200B\nbc", {1}, 0},
        cluster_case{"utf8_limit_1", "e" + accent + "日\n", 1, false, "\ne" + accent + "\n日\n",
                     {1, 1}, 3},
        cluster_case{"utf8_negative_limit", "e" + accent + "\n", -1, false,
                     "\ne" + accent + "\n\n", {1, 2}, 2},
        cluster_case{"utf8_tab_among_clusters", "e" + accent + "\te" + accent + "\n", 40, false,
                     "e" + accent + eight + "e" + accent + "\n", {}, 4},
        // --width: cells.
        cluster_case{"wide_pieces_never_pass_the_limit", "日本語日本語日本語\n", 5, true,
                     "日本\n語日\n本語\n日本\n語\n", {1, 1, 1, 1}, 19},
        cluster_case{"wide_at_limit_2_after_an_empty_line", "日本\n", 2, true, "\n日\n本\n",
                     {1, 1}, 5},
        cluster_case{"wide_with_one_cell_left_goes_whole", "ab日c\n", 4, true, "ab\n日c\n", {1},
                     6},
        cluster_case{"narrow_fills_the_last_cell", "ab日\n", 5, true, "ab日\n", {}, 5},
        cluster_case{"width_limit_1", "a日b\n", 1, true, "\na\n日\nb\n", {1, 1, 1}, 5},
        cluster_case{"width_negative_limit", "日a\n", -1, true, "\n日\na\n\n", {1, 1, 2}, 4},
        cluster_case{"presentation_selector_makes_two", heart + emoji_presentation + heart +
                     emoji_presentation + heart + emoji_presentation + "\n", 4, true,
                     heart + emoji_presentation + "\n" + heart + emoji_presentation + heart +
                         emoji_presentation + "\n",
                     {1}, 7},
        cluster_case{"keycap_digit_waits_for_its_selector", "ab3" + emoji_presentation + "\u20E3cd\n", 4,
                     true, "ab\n3" + emoji_presentation + "\u20E3cd\n", {1}, 7},
        cluster_case{"selector_widens_a_cluster_the_walk_opened", "日ab" + accent + emoji_presentation + "c\n",
                     6, true, "日ab" + accent + emoji_presentation + "\nc\n", {1}, 7},
        cluster_case{"plain_letters_one_cell_short_of_the_limit", "абвгд\nab3\n", 4, true,
                     "абв\nгд\nab3\n", {1}, 6},
        cluster_case{"waiting_cluster_that_stays_narrow", "ab" + heart + "c\n", 4, true,
                     "ab" + heart + "\nc\n", {1}, 5},
        cluster_case{"flag_takes_two_cells", france + germany + "\n", 3, true,
                     france + "\n" + germany + "\n", {1}, 5},
        cluster_case{"wide_emoji_with_modifier", "a" + thumb_medium + "b\n", 3, true,
                     "a\n" + thumb_medium + "b\n", {1}, 5},
        cluster_case{"ignorable_takes_no_cell", "a\u200Bb\u00ADc\n", 3, true,
                     "a\u200Bb\u00AD\nc\n", {1}, 4},
        cluster_case{"lone_selector_after_a_control_takes_none", "\u200B" + emoji_presentation + "ab\n", 2,
                     true, "\u200B" + emoji_presentation + "a\nb\n", {1}, 3},
        cluster_case{"hangul_filler_takes_none", "\u3164\u115Fab\n", 2, true,
                     "\u3164\u115Fa\nb\n", {1}, 3},
        cluster_case{"tab_beside_wide", "日\t日\n", 12, true, "日" + eight + "\n日\n", {1}, 6},
        cluster_case{"ambiguous_is_narrow", "αβγ\n", 3, true, "αβ\nγ\n", {1}, 4},
        cluster_case{"longest_line_in_cells", "日本\nab\n", 80, true, "日本\nab\n", {}, 5},
        // A cluster too long to wait for is placed as one cell; its
        // selector still counts the second cell.
        cluster_case{"long_cluster_counted_as_it_stands",
                     "ab" + heart + forty_accents + emoji_presentation + "c\n", 4, true,
                     "ab" + heart + forty_accents + emoji_presentation + "\nc\n",
                     {1}, 6}),
    [](const auto& info) { return std::string(info.param.name); });


TEST_P(cluster_rule, BreaksOnlyBetweenClusters) {
  const cluster_case& c = GetParam();
  std::string console;
  // The reports are compared as one text, so their order and number are checked along with the
  // line numbers.
  for (const int line : c.breaks_in) console += broke(line);
  // The three forms differ in their carriage returns, which the reader drops, so one set of
  // expected values serves them all.
  for (const std::string& file : {c.input, test::dos(c.input), test::with_carriage_returns(c.input)}) {
    for (const std::size_t block : {0, 1, 2, 3, 7}) {
      // With three forms of the file and five block sizes this makes 30 runs of each case.
      for (const std::size_t thread_block : {0, 3}) {
        const test::filter_run result = test::run_in_memory(file, c.limit, false, block, block + 1,
                                                            thread_block, true, c.cells);
        const std::string where = "block " + std::to_string(block) + ", thread block " +
                                  std::to_string(thread_block) + ", file " +
                                  ::testing::PrintToString(file);
        EXPECT_EQ(result.output, test::dos(c.output)) << where;
        EXPECT_EQ(result.console, console) << where;
        EXPECT_EQ(result.totals.break_count, static_cast<std::int64_t>(c.breaks_in.size())) << where;
        EXPECT_EQ(result.totals.longest_line, c.longest_line) << where;
      }
    }
  }
}

TEST(Clusters, TheBulkWalkPassesOnlyPlainCodePoints) {
  // Every code point under a lead byte that the walk takes in bulk is a
  // cluster of its own of one cell (for --utf8, of one column).
  for (int lead = 0xC2; lead <= 0xF4; ++lead) {
    const auto b = static_cast<unsigned char>(lead);
    // The lead's own bits, moved up by 6 for each continuation byte: C3h gives 3 << 6 = C0h. E0h
    // and F0h start at 0, so their ranges also take in code points that shorter sequences encode.
    const char32_t first = lead < 0xE0 ? char32_t(lead & 0x1F) << 6
                           : lead < 0xF0 ? char32_t(lead & 0x0F) << 12
                                         : char32_t(lead & 0x07) << 18;
    // What the continuation bytes can count through: 6, 12 or 18 bits.
    const char32_t count = lead < 0xE0 ? 0x40 : lead < 0xF0 ? 0x1000 : 0x40000;
    // The second bound matters for F4h, whose range runs from 100000h to 13FFFFh.
    for (char32_t point = first; point < first + count && point <= 0x10FFFF; ++point) {
      // Surrogates fall under EDh but have no valid UTF-8 form, so their traits do not matter
      // here.
      if (point >= 0xD800 && point <= 0xDFFF) continue;
      const unsigned char traits = code_point_traits(point);
      // Checked one way only: a lead byte that stops the walk needlessly costs time, not
      // correctness, and passes. Counting cells, any trait at all could change the width or the
      // boundary, so none may be set.
      if (!stops_cluster_walk<true>(b)) {
        ASSERT_EQ(traits, 0) << std::hex << "U+" << static_cast<std::uint32_t>(point) << " under lead " << lead;
      }
      if (!stops_cluster_walk<false>(b)) {
        // Here a cluster is one column whether wide or ignorable, so only the traits that the
        // boundary rules read must be absent.
        ASSERT_EQ(traits & (kind_bits | pictographic), 0)
            << std::hex << "U+" << static_cast<std::uint32_t>(point) << " under lead " << lead;
      }
    }
  }
  // Below 80h a byte is a whole code point, so the walk can be held to the traits both ways: it
  // must stop at exactly the bytes that have any.
  for (int c = 0x20; c < 0x80; ++c) {
    EXPECT_EQ(stops_cluster_walk<true>(static_cast<unsigned char>(c)), code_point_traits(c) != 0) << c;
  }
}

TEST(Clusters, TheWideScanStopsWhereTheByteScanDoes) {
  // Every byte value at every place of a 16-byte step, before a control,
  // for both ways of counting: the scan stops at the first byte that
  // stops the walk or at the n-th that takes a column.
  for (int value = 0x20; value < 0x100; ++value) {
    // Places up to 19 put the byte in every position of one 16-byte step and at the start of the
    // next.
    for (std::size_t place = 0; place < 20; ++place) {
      std::string text(place, 'a');
      text += static_cast<char>(value);
      // The continuation bytes take no column, "b" gives one more that does, and the line feed
      // ends every search. The zeros after it give a scan that reads whole steps room beyond the
      // stop.
      text += std::string(5, '\x80') + "b\n" + std::string(32, '\0');
      const auto* from = reinterpret_cast<const unsigned char*>(text.data());
      // These counts end the search at the first byte, just before the tested byte, at it or just
      // after it; 40 is more columns than the text has, so only a stopping byte can end it.
      for (const std::size_t n : {std::size_t{1}, place, place + 1, place + 2, std::size_t{40}}) {
        // At place 0 the list holds a 0, which asks for no byte: the loop below raises `seen`
        // before it compares and would never match.
        if (n == 0) continue;
        for (const bool cells : {false, true}) {
          const column_search found = cells ? find_cluster_stop<true>(from, n) : find_cluster_stop<false>(from, n);
          std::size_t seen = 0;
          const unsigned char* at = from;
          for (;; ++at) {
            // The stop is tested before the column is counted, so a byte that stops the walk is
            // never counted, even when it would be the n-th.
            if (*at < 32 || (cells ? stops_cluster_walk<true>(*at) : stops_cluster_walk<false>(*at))) break;
            if ((*at & 0xC0) != 0x80 && ++seen == n) {
              // The n-th byte is where the scan stands, not one it has passed. For "aaa" and n = 3
              // the loop ends at offset 2 with 2 columns.
              --seen;
              break;
            }
          }
          EXPECT_EQ(found.at - from, at - from) << value << " at " << place << ", n " << n;
          EXPECT_EQ(found.columns, seen) << value << " at " << place << ", n " << n;
        }
      }
    }
  }
}

}  // namespace
