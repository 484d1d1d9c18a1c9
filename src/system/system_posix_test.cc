/*
 * Checks how CP866 bytes are converted to a terminal's character set through iconv, and which
 * character set name the locale yields. The table tests fill a table by name, then read single
 * bytes back through one helper. The locale test changes LC_CTYPE for the whole process and
 * restores it last.
 */
#include "system/system_posix.h"
#include "system/system.h"

#include <clocale>
#include <string>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

// Returns what `table` shows for the CP866 byte `c`.
std::string shown(const terminal_charset& table, unsigned char c) {
  // The size bounds the text, since charset_table puts no NUL behind the bytes.
  return std::string(table.bytes[c], table.size[c]);
}

TEST(CharsetTable, ShowsEveryRussianLetterInUtf8) {
  terminal_charset table;
  ASSERT_TRUE(charset_table("UTF-8", table));
  const std::string letters =
      "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя";
  const std::string cp866 = test::cp866(letters);
  // 33 letters in two cases, one CP866 byte each where UTF-8 takes two.
  ASSERT_EQ(cp866.size(), 66u);
  std::string back;
  for (const char c : cp866) back += shown(table, static_cast<unsigned char>(c));
  EXPECT_EQ(back, letters);
  for (int c = 0; c < 128; ++c) {
    EXPECT_EQ(shown(table, static_cast<unsigned char>(c)), std::string(1, static_cast<char>(c)))
        << "ASCII " << c;
  }
}

TEST(CharsetTable, ShowsLettersInOtherCharacterSets) {
  terminal_charset koi8;
  ASSERT_TRUE(charset_table("KOI8-R", koi8));
  EXPECT_EQ(shown(koi8, 0x80), "\xe1");  // А
  EXPECT_EQ(shown(koi8, 0xA0), "\xc1");  // а
  EXPECT_EQ(shown(koi8, 0xF1), "\xa3");  // ё
  terminal_charset latin1;
  ASSERT_TRUE(charset_table("ISO-8859-1", latin1));
  // A letter the set lacks comes out transliterated or as "?", never raw.
  for (const unsigned char lacking : {0x80, 0xAF, 0xE0, 0xF1}) {
    const std::string form = shown(latin1, lacking);
    ASSERT_FALSE(form.empty());
    // A raw byte from 0x80 up fails whether char is signed (negative) or unsigned (above 126).
    for (const char c : form) EXPECT_TRUE(c >= 32 && c < 127) << int{lacking};
  }
  EXPECT_EQ(shown(latin1, 'A'), "A");
  terminal_charset none;
  EXPECT_FALSE(charset_table("NO-SUCH-CHARSET", none));
  // A name too long for any character set is none either.
  EXPECT_FALSE(charset_table(std::string(200, 'A').c_str(), none));
}

TEST(LocaleCharset, TheCLocaleCountsAsUtf8) {
  // Copied, since a later setlocale may overwrite the text returned here.
  const std::string previous = std::setlocale(LC_CTYPE, nullptr);
  for (const char* name : {"C", "POSIX", "C.UTF-8"}) {
    ASSERT_NE(std::setlocale(LC_CTYPE, name), nullptr) << name;
    EXPECT_STREQ(locale_charset(), "UTF-8") << name;
  }
  std::setlocale(LC_CTYPE, previous.c_str());
}

}  // namespace
