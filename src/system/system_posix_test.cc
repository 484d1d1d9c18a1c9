#include "system/system_posix.h"
#include "system/system.h"

#include <clocale>
#include <string>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

// Returns what `table` shows for the CP866 byte `c`.
std::string shown(const terminal_charset& table, unsigned char c) {
  return std::string(table.bytes[c], table.size[c]);
}

TEST(CharsetTable, ShowsEveryRussianLetterInUtf8) {
  const auto table = charset_table("UTF-8");
  ASSERT_NE(table, nullptr);
  const std::string letters =
      "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя";
  const std::string cp866 = test::cp866(letters);
  ASSERT_EQ(cp866.size(), 66u);
  std::string back;
  for (const char c : cp866) back += shown(*table, static_cast<unsigned char>(c));
  EXPECT_EQ(back, letters);
  for (int c = 0; c < 128; ++c) {
    EXPECT_EQ(shown(*table, static_cast<unsigned char>(c)), std::string(1, static_cast<char>(c)))
        << "ASCII " << c;
  }
}

TEST(CharsetTable, ShowsLettersInOtherCharacterSets) {
  const auto koi8 = charset_table("KOI8-R");
  ASSERT_NE(koi8, nullptr);
  EXPECT_EQ(shown(*koi8, 0x80), "\xe1");  // А
  EXPECT_EQ(shown(*koi8, 0xA0), "\xc1");  // а
  EXPECT_EQ(shown(*koi8, 0xF1), "\xa3");  // ё
  const auto latin1 = charset_table("ISO-8859-1");
  ASSERT_NE(latin1, nullptr);
  // A letter the set lacks comes out transliterated or as "?", never raw.
  for (const unsigned char lacking : {0x80, 0xAF, 0xE0, 0xF1}) {
    const std::string form = shown(*latin1, lacking);
    ASSERT_FALSE(form.empty());
    for (const char c : form) EXPECT_TRUE(c >= 32 && c < 127) << int{lacking};
  }
  EXPECT_EQ(shown(*latin1, 'A'), "A");
  EXPECT_EQ(charset_table("NO-SUCH-CHARSET"), nullptr);
}

TEST(LocaleCharset, TheCLocaleCountsAsUtf8) {
  const std::string previous = std::setlocale(LC_CTYPE, nullptr);
  for (const char* name : {"C", "POSIX", "C.UTF-8"}) {
    ASSERT_NE(std::setlocale(LC_CTYPE, name), nullptr) << name;
    EXPECT_EQ(locale_charset(), "UTF-8") << name;
  }
  std::setlocale(LC_CTYPE, previous.c_str());
}

}  // namespace
