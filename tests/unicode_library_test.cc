// Compares, for every code point, what the filter's generated table gives
// with what libutf8proc gives: the cells of a cluster the code point opens
// against its character width, and the boundaries it makes beside one
// code point of every break property against its grapheme break. Each
// difference must be one that the program's rules explain; every kind of
// difference is listed, with its count and its first code points.
#include <utf8proc.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filter/clusters.h"

namespace {

// The code points seen for one kind of difference.
struct difference {
  int count = 0;
  std::vector<char32_t> first;  // the first few, to show
};

// Prints each kind of difference with its count and its first code points.
void list(const char* what, const std::map<std::string, difference>& found) {
  for (const auto& [reason, seen] : found) {
    std::string shown;
    for (const char32_t point : seen.first) {
      char hex[16];
      std::snprintf(hex, sizeof hex, " U+%04X", static_cast<unsigned>(point));
      shown += hex;
    }
    std::printf("%s, %s: %d code points:%s ...\n", what, reason.c_str(), seen.count, shown.c_str());
  }
}

// Notes `point` under `reason`.
void note(std::map<std::string, difference>& found, const std::string& reason, char32_t point) {
  difference& seen = found[reason];
  ++seen.count;
  if (seen.first.size() < 6) seen.first.push_back(point);
}

// Returns true for the surrogates, which are no code points of text.
bool surrogate(char32_t point) { return point >= 0xD800 && point <= 0xDFFF; }

TEST(UnicodeLibrary, EveryCodePointsCellsAgreeButWhereTheRulesSayOtherwise) {
  std::map<std::string, difference> explained;
  std::map<std::string, difference> unexplained;
  for (char32_t point = 0; point <= 0x10FFFF; ++point) {
    if (surrogate(point)) continue;
    const unsigned char traits = code_point_traits(point);
    const int ours = first_cells(traits);
    const int theirs = utf8proc_charwidth(static_cast<utf8proc_int32_t>(point));
    if (ours == theirs) continue;
    const utf8proc_category_t category = utf8proc_category(static_cast<utf8proc_int32_t>(point));
    const grapheme_kind kind = kind_of(traits);
    if (ours == 0 && (traits & ignorable) != 0) {
      note(explained, "a default ignorable code point opens a cluster of 0 cells", point);
    } else if (ours == 1 && (kind == kind_extend || kind == kind_spacing_mark || kind == kind_zwj)) {
      note(explained, "a mark that extends a cluster takes no cell there; alone it is a cluster of 1", point);
    } else if (ours == 1 && (kind == kind_control || kind == kind_cr || kind == kind_lf ||
                             kind == kind_prepend)) {
      note(explained, "a control or a prepended mark is 1 cell, as all others", point);
    } else if (ours == 1 && (category == UTF8PROC_CATEGORY_MC || category == UTF8PROC_CATEGORY_MN ||
                             category == UTF8PROC_CATEGORY_ME)) {
      note(explained, "a mark of break property Other is a cluster of its own, 1 cell", point);
    } else if (ours == 2 && (traits & wide) != 0 && category == UTF8PROC_CATEGORY_CN) {
      note(explained, "an unassigned code point of a wide block is wide (East Asian Width W)", point);
    } else if (ours == 2 && (traits & wide) != 0 && kind == kind_extend) {
      note(explained, "a wide mark opens a cluster of 2 cells; it takes none after a base", point);
    } else {
      note(unexplained, "ours " + std::to_string(ours) + ", theirs " + std::to_string(theirs), point);
    }
  }
  list("cells", explained);
  list("cells, unexplained", unexplained);
  EXPECT_TRUE(unexplained.empty());
}

TEST(UnicodeLibrary, EveryCodePointsBoundariesAgree) {
  // One code point of each break property, and an emoji sequence joined
  // by ZWJ before the code point, for the rule that only it has.
  const char32_t beside[] = {'a', 0x0001, 0x0301, 0x200D, 0x1F1E6, 0x0600, 0x0903, 0x1100,
                             0x1160, 0x11A8, 0xAC00, 0xAC01, 0x1F600, 0x00A9};
  std::map<std::string, difference> explained;
  std::map<std::string, difference> unexplained;
  for (char32_t point = 0; point <= 0x10FFFF; ++point) {
    if (surrogate(point)) continue;
    const unsigned char traits = code_point_traits(point);
    const bool unassigned =
        utf8proc_category(static_cast<utf8proc_int32_t>(point)) == UTF8PROC_CATEGORY_CN;
    // Returns true, noting it, where the rules explain a difference.
    const auto explains = [&] {
      if (unassigned && kind_of(traits) == kind_control && (traits & ignorable) != 0) {
        note(explained, "an unassigned default ignorable code point is a control, as "
                        "GraphemeBreakProperty.txt lists it", point);
        return true;
      }
      if (unassigned && (traits & pictographic) != 0) {
        note(explained, "an unassigned code point that emoji-data.txt lists as "
                        "Extended_Pictographic joins after ZWJ", point);
        return true;
      }
      return false;
    };
    for (const char32_t other : beside) {
      for (const bool other_first : {true, false}) {
        const char32_t first = other_first ? other : point;
        const char32_t second = other_first ? point : other;
        cluster_rules rules;
        starts_cluster(rules, code_point_traits(first));
        const bool ours = starts_cluster(rules, code_point_traits(second));
        utf8proc_int32_t state = 0;
        const bool theirs = utf8proc_grapheme_break_stateful(
            static_cast<utf8proc_int32_t>(first), static_cast<utf8proc_int32_t>(second), &state);
        if (ours != theirs && !explains()) {
          char name[40];
          std::snprintf(name, sizeof name, "beside U+%04X", static_cast<unsigned>(other));
          note(unexplained, name, point);
        }
      }
    }
    // An Extended_Pictographic, an Extend and a ZWJ before it.
    cluster_rules rules;
    utf8proc_int32_t state = 0;
    const char32_t joined[] = {0x1F600, 0x0301, 0x200D, point};
    bool ours = false;
    bool theirs = false;
    for (int i = 0; i < 4; ++i) {
      ours = starts_cluster(rules, code_point_traits(joined[i]));
      if (i > 0) {
        theirs = utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(joined[i - 1]),
                                                  static_cast<utf8proc_int32_t>(joined[i]), &state);
      }
    }
    if (ours != theirs && !explains()) note(unexplained, "after an emoji, an accent and ZWJ", point);
  }
  // Each code point is noted once a pair: the counts are of pairs.
  list("boundaries", explained);
  list("boundaries, unexplained", unexplained);
  EXPECT_TRUE(unexplained.empty());
}

}  // namespace
