/*
 * Checks to_cp866 against test::cp866 for the Russian alphabet, against the input itself for
 * ASCII, and against bytes written by hand for one text. The inputs are constexpr, so a letter
 * without a mapping stops the build before a test runs.
 */
#include "textio/cp866.h"

#include <string>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

constexpr auto alphabet = to_cp866(
    "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"
    "абвгдеёжзийклмнопрстуфхцчшщъыьэюя");
constexpr auto ascii = to_cp866(" !\"#%+-09:;<=>?@AZ[\\]^_`az{|}~\x01\x1f\n");

TEST(Cp866, EveryRussianLetterMatchesTheCLibrary) {
  EXPECT_EQ(std::string(alphabet.view()),
            test::cp866("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"
                        "абвгдеёжзийклмнопрстуфхцчшщъыьэюя"));
  // 33 capitals and 33 small letters, each two UTF-8 bytes folded into one.
  EXPECT_EQ(alphabet.view().size(), 66u);
}

TEST(Cp866, AsciiPassesUnchanged) {
  EXPECT_EQ(ascii.view(), " !\"#%+-09:;<=>?@AZ[\\]^_`az{|}~\x01\x1f\n");
}

TEST(Cp866, KnownBytesOfTheLengthReport) {
  // Written out by hand from the CP866 table.
  constexpr auto text = to_cp866("Длина стоки =");
  EXPECT_EQ(text.view(), "\x84\xab\xa8\xad\xa0 \xe1\xe2\xae\xaa\xa8 =");
}

}  // namespace
