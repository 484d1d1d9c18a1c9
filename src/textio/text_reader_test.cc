/*
 * Runs the reader over DOS text and checks both the bytes it delivers and the state an open leaves
 * behind. One table of inputs and expected outputs drives two parameterised tests: one reads each
 * case from a real file, the other from memory in blocks of several sizes, so both routes have to
 * agree. The other tests keep several memory readers alive together, or open names that must be
 * refused or identified, and then look at the reader's error, refusal and descriptor and at the
 * file identity handed back.
 */
#include "textio/text_reader.h"

#include <cerrno>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"
#include "stream_test_support.h"

namespace {

// Returns `n` copies of 'x', to put a chosen byte at a block edge.
std::string filler(std::size_t n) { return std::string(n, 'x'); }

// Returns every byte value but CR and Ctrl-Z, in order.
std::string every_plain_byte() {
  std::string bytes;
  // The counter is an int because an unsigned char could never reach 256 and the loop would not
  // end. 254 values remain, NUL and a bare line feed among them.
  for (int c = 0; c < 256; ++c) {
    if (c != '\r' && c != 0x1A) bytes += static_cast<char>(c);
  }
  return bytes;
}

struct translation_case {
  // It also becomes the suffix of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;      // what the case shows
  std::string file;      // bytes in the file
  std::string expected;  // bytes the reader delivers
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const translation_case& c, std::ostream* out) { *out << c.name; }

class reader_translation : public ::testing::TestWithParam<translation_case> {};

const std::size_t block = reader_block_size;

// The edge cases count from the block size: with block - 1 fillers, the next byte is the last of
// the first block and the one after it opens the second. In cr_last_in_block the CR and its LF are
// therefore split. The literals are broken after \x1a because a hex escape takes in every hex
// digit that follows: "\x1acd" would be one escape, not Ctrl-Z and "cd".
INSTANTIATE_TEST_SUITE_P(
    Reader, reader_translation,
    ::testing::Values(
        translation_case{"empty", "", ""},
        translation_case{"crlf_becomes_lf", "ab\r\ncd\r\n", "ab\ncd\n"},
        translation_case{"bare_lf_kept", "ab\ncd\n", "ab\ncd\n"},
        translation_case{"lone_cr_vanishes", "a\rb\r\rc\r", "abc"},
        translation_case{"ctrl_z_ends_data", "ab\x1a" "cd\n", "ab"},
        translation_case{"leading_ctrl_z_is_empty", "\x1a" "text\r\n", ""},
        translation_case{"other_bytes_unchanged", every_plain_byte(), every_plain_byte()},
        translation_case{"cr_last_in_block", filler(block - 1) + "\r\nz", filler(block - 1) + "\nz"},
        translation_case{"two_cr_across_edge", filler(block - 1) + "\r\r\nz", filler(block - 1) + "\nz"},
        translation_case{"cr_then_ctrl_z_across_edge", filler(block - 1) + "\r\x1a" "tail",
                         filler(block - 1)},
        translation_case{"ctrl_z_first_in_block", filler(block) + "\x1a" "tail", filler(block)},
        translation_case{"ctrl_z_last_in_block", filler(block - 1) + "\x1a" "tail",
                         filler(block - 1)},
        translation_case{"many_blocks", filler(5 * block + 3) + "\r\n", filler(5 * block + 3) + "\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(reader_translation, FileDeliversTranslatedBytes) {
  test::scratch_dir dir;
  test::write_file(dir / "in", GetParam().file);
  text_reader reader;
  ASSERT_TRUE(open_test_reader(reader, dir / "in"));
  EXPECT_EQ(drain(reader), GetParam().expected);
  // In the Ctrl-Z cases bytes such as "tail" still follow the mark, and a further read must not
  // bring them out.
  EXPECT_EQ(read_byte(reader), end_of_data) << "end of data must last";
  EXPECT_TRUE(close_reader(reader));
}

TEST_P(reader_translation, MemoryDeliversTheSameBytesInAnyBlocks) {
  // Blocks of 1 part every CR from the byte after it. Blocks of block - 1 move the edge one byte
  // forward, so the CR of cr_last_in_block opens the second block instead of ending the first.
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{7}, block - 1}) {
    test::memory_input source{GetParam().file, size};
    text_reader reader = test::memory_reader(source);
    EXPECT_EQ(drain(reader), GetParam().expected) << "blocks of " << size;
    EXPECT_EQ(read_byte(reader), end_of_data);
  }
}

// Memory readers alive at once each read their own bytes: the tests'
// stand-in gives each its own number, a number comes free only when its
// input goes, and an input can be neither copied nor moved, since a copy
// going would give the number up while its reader still reads it.
static_assert(!std::is_copy_constructible_v<test::memory_input> &&
                  !std::is_move_constructible_v<test::memory_input>,
              "a copy of a memory input would give its reader's number up early");
TEST(MemoryReader, ReadersAliveAtOnceNeverShareANumber) {
  test::memory_input first{"first\n", 0};
  text_reader first_reader = test::memory_reader(first);
  {
    // This input and its reader go at the end of the scope, so their number may be given out
    // again. The input made next may take that one, but not the number of the first, which is
    // still unread.
    test::memory_input gone{"gone\n", 0};
    text_reader gone_reader = test::memory_reader(gone);
    EXPECT_NE(gone_reader.file.fd, first_reader.file.fd);
    EXPECT_EQ(drain(gone_reader), "gone\n");
    EXPECT_TRUE(close_reader(gone_reader));
  }
  test::memory_input second{"second\n", 0};
  text_reader second_reader = test::memory_reader(second);
  EXPECT_NE(second_reader.file.fd, first_reader.file.fd);
  EXPECT_EQ(drain(first_reader), "first\n");
  EXPECT_EQ(drain(second_reader), "second\n");
  EXPECT_TRUE(close_reader(first_reader));
  EXPECT_TRUE(close_reader(second_reader));
}

TEST(ReaderOpen, RefusesWhatCannotBeReadAsAFile) {
  test::scratch_dir dir;
  // Within this test the name hides the enum refusal that the reader's own field uses.
  struct refusal {
    std::string name;
    int error;
  };
  const std::vector<refusal> refusals{{dir / "missing", ENOENT}, {dir.path, EISDIR}, {"", ENOENT}};
  for (const refusal& r : refusals) {
    text_reader reader;
    EXPECT_FALSE(open_test_reader(reader, r.name)) << r.name;
    EXPECT_EQ(reader.error, r.error) << r.name;
    // A failed open must leave no descriptor in the reader.
    EXPECT_EQ(reader.file.fd, -1) << r.name;
  }
}

TEST(ReaderOpen, RefusesAFileThatGrantsNobodyReading) {
  if (const std::string why = test::lacks(test::feature::mode_bits); !why.empty()) {
    GTEST_SKIP() << why;
  }
  test::scratch_dir dir;
  test::write_file(dir / "locked", "secret\n");
  ASSERT_TRUE(test::make_unreadable(dir / "locked"));
  text_reader reader;
  EXPECT_FALSE(open_test_reader(reader, dir / "locked"));
  EXPECT_EQ(reader.error, EACCES);
  EXPECT_EQ(reader.file.fd, -1);
}

TEST(ReaderOpen, RecordsTheFileIdentity) {
  test::scratch_dir dir;
  test::write_file(dir / "in", "x");
  test::write_file(dir / "other", "y");
  text_reader reader, again, other;
  file_identity in, in_again, the_other;
  ASSERT_TRUE(open_test_reader(reader, dir / "in", &in));
  // The same file under another spelling: the identity has to come from the file, not from the
  // text of its name.
  ASSERT_TRUE(open_test_reader(again, dir / "./in", &in_again));
  ASSERT_TRUE(open_test_reader(other, dir / "other", &the_other));
  EXPECT_TRUE(in.known && in.regular);
  EXPECT_TRUE(reader.regular);
  EXPECT_TRUE(same_file(in, in_again));
  EXPECT_FALSE(same_file(in, the_other));
  for (text_reader* r : {&reader, &again, &other}) close_reader(*r);
}

TEST(ReaderOpen, RefusesTheFileTheConsoleWritesTo) {
  test::scratch_dir dir;
  test::write_file(dir / "in", "text\n");
  test::write_file(dir / "other", "");
  file_identity in_identity, other_identity;
  refusal why = refusal::none;
  int in_fd = -1, other_fd = -1;
  ASSERT_EQ(open_input_file((dir / "in").c_str(), in_fd, in_identity, why), 0);
  ASSERT_EQ(open_input_file((dir / "other").c_str(), other_fd, other_identity, why), 0);
  // Only the identities are needed from here on; they still match the files after these
  // descriptors are closed.
  close_file(in_fd);
  close_file(other_fd);
  text_reader reader;
  file_identity refused;
  EXPECT_FALSE(open_reader(reader, (dir / "in").c_str(), in_identity, refused));
  EXPECT_EQ(reader.file.fd, -1);
  EXPECT_EQ(reader.refused, refusal::console_file);
  // Which file was refused is told, so that nothing writes into it.
  EXPECT_TRUE(same_file(refused, in_identity));
  file_identity opened;
  // The reader that was just refused is used again, so a refusal must leave it fit for another
  // open. With the other file as the console, the same name is now accepted.
  EXPECT_TRUE(open_reader(reader, (dir / "in").c_str(), other_identity, opened));
  EXPECT_TRUE(same_file(opened, in_identity));
  EXPECT_EQ(drain(reader), "text\n");
  close_reader(reader);
}

}  // namespace
