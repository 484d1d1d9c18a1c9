#include "system/system_posix.h"
#include "system/system.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <fstream>
#include <string>
#include <vector>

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
  const std::string previous = std::setlocale(LC_CTYPE, nullptr);
  for (const char* name : {"C", "POSIX", "C.UTF-8"}) {
    ASSERT_NE(std::setlocale(LC_CTYPE, name), nullptr) << name;
    EXPECT_STREQ(locale_charset(), "UTF-8") << name;
  }
  std::setlocale(LC_CTYPE, previous.c_str());
}

#if defined(F_GETPIPE_SZ)
// Returns the most bytes an ordinary user's pipe may hold, as the system
// says, or 0.
std::size_t users_pipe_bound() {
  std::ifstream bound("/proc/sys/fs/pipe-max-size");
  std::size_t most = 0;
  bound >> most;
  return most;
}

TEST(WidenPipe, GrowsAPipeToWhatIsAskedOrTheUsersBoundAndNeverShrinksOne) {
  const std::size_t bound = users_pipe_bound();
  ASSERT_GT(bound, 4096u);
  struct widen_case {
    const char* name;
    std::size_t start;   // the pipe's size before; 0: as made
    std::size_t wanted;  // what is asked
    std::size_t after;   // its size after
  };
  const std::size_t made = 65536;
  const std::vector<widen_case> cases = {
      {"asked for less than the bound", 0, bound / 2, bound / 2},
      {"asked for the bound", 0, bound, bound},
      // Root may go past the bound, but the program asks for no more.
      {"asked for more than the bound", 0, bound * 4, bound},
      {"asked for less than it holds", bound, made, bound},
      {"holding more than the bound already", bound * 2, bound, bound * 2},
  };
  for (const widen_case& c : cases) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    if (c.start != 0 && fcntl(ends[1], F_SETPIPE_SZ, static_cast<int>(c.start)) < 0) {
      close(ends[0]);
      close(ends[1]);
      continue;  // a size root was not given after all
    }
    // Bytes in the pipe before stay in it, whole and in order.
    ASSERT_EQ(write(ends[1], "abc", 3), 3);
    widen_pipe(ends[0], c.wanted);
    EXPECT_EQ(static_cast<std::size_t>(fcntl(ends[1], F_GETPIPE_SZ)), c.after) << c.name;
    char got[4] = {};
    EXPECT_EQ(read(ends[0], got, sizeof got), 3) << c.name;
    EXPECT_STREQ(got, "abc") << c.name;
    close(ends[0]);
    close(ends[1]);
  }
}
#endif

TEST(WidenPipe, LeavesAnythingButAPipeAsItWas) {
  test::scratch_dir dir;
  test::write_file(dir / "FILE", "kept\n");
  const int file = open((dir / "FILE").c_str(), O_RDWR);
  ASSERT_GE(file, 0);
  widen_pipe(file, 1 << 20);
  widen_pipe(-1, 1 << 20);
  char got[8] = {};
  EXPECT_EQ(read(file, got, sizeof got), 5);
  EXPECT_STREQ(got, "kept\n");
  close(file);
  EXPECT_EQ(test::read_file(dir / "FILE"), "kept\n");
}

TEST(WaitForBytes, TellsWhetherAReadWouldWait) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  EXPECT_EQ(wait_for_bytes(ends[0], 10), ETIMEDOUT) << "an empty pipe, its writer there";
  ASSERT_EQ(write(ends[1], "a", 1), 1);
  EXPECT_EQ(wait_for_bytes(ends[0], 10), 0) << "a pipe holding bytes";
  char got = 0;
  ASSERT_EQ(read(ends[0], &got, 1), 1);
  close(ends[1]);
  EXPECT_EQ(wait_for_bytes(ends[0], 10), 0) << "a pipe whose writer is gone: its end has come";
  close(ends[0]);
  test::scratch_dir dir;
  test::write_file(dir / "FILE", "");
  const int file = open((dir / "FILE").c_str(), O_RDONLY);
  ASSERT_GE(file, 0);
  EXPECT_EQ(wait_for_bytes(file, 10), 0) << "a regular file, even at its end";
  close(file);
  EXPECT_EQ(wait_for_bytes(-1, 10), 0) << "no descriptor: its read fails at once";
}

}  // namespace
