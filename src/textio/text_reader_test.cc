#include "textio/text_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

// Returns every byte the reader delivers up to end of data.
std::string drain(text_reader& reader) {
  std::string got;
  for (int c = read_byte(reader); c != end_of_data; c = read_byte(reader)) {
    got += static_cast<char>(c);
  }
  return got;
}

// Returns `n` copies of 'x', to put a chosen byte at a block edge.
std::string filler(std::size_t n) { return std::string(n, 'x'); }

// Returns every byte value but CR and Ctrl-Z, in order.
std::string every_plain_byte() {
  std::string bytes;
  for (int c = 0; c < 256; ++c) {
    if (c != '\r' && c != 0x1A) bytes += static_cast<char>(c);
  }
  return bytes;
}

struct translation_case {
  const char* name;      // what the case shows
  std::string file;      // bytes in the file
  std::string expected;  // bytes the reader delivers
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const translation_case& c, std::ostream* out) { *out << c.name; }

class reader_translation : public ::testing::TestWithParam<translation_case> {};

const std::size_t block = reader_block_size;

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
  ASSERT_TRUE(open_reader(reader, (dir / "in").c_str()));
  EXPECT_EQ(drain(reader), GetParam().expected);
  EXPECT_EQ(read_byte(reader), end_of_data) << "end of data must last";
  EXPECT_TRUE(close_reader(reader));
}

TEST_P(reader_translation, MemoryDeliversTheSameBytesInAnyBlocks) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{7}, block - 1}) {
    text_reader reader = memory_reader(GetParam().file, size);
    EXPECT_EQ(drain(reader), GetParam().expected) << "blocks of " << size;
    EXPECT_EQ(read_byte(reader), end_of_data);
  }
}

TEST(ReaderOpen, RefusesWhatCannotBeReadAsAFile) {
  test::scratch_dir dir;
  test::write_file(dir / "locked", "secret\n");
  ASSERT_EQ(chmod((dir / "locked").c_str(), 0), 0);
  struct refusal {
    std::string name;
    int error;
  };
  for (const refusal& r : {refusal{dir / "missing", ENOENT}, refusal{dir.path, EISDIR},
                           refusal{dir / "locked", EACCES}, refusal{"", ENOENT}}) {
    text_reader reader;
    EXPECT_FALSE(open_reader(reader, r.name.c_str())) << r.name;
    EXPECT_EQ(reader.error, r.error) << r.name;
    EXPECT_EQ(reader.fd, -1) << r.name;
  }
}

TEST(ReaderOpen, RecordsTheFileIdentity) {
  test::scratch_dir dir;
  test::write_file(dir / "in", "x");
  struct stat info {};
  ASSERT_EQ(stat((dir / "in").c_str(), &info), 0);
  text_reader reader;
  ASSERT_TRUE(open_reader(reader, (dir / "in").c_str()));
  EXPECT_TRUE(reader.identity.known);
  EXPECT_EQ(reader.identity.device, info.st_dev);
  EXPECT_EQ(reader.identity.index, info.st_ino);
  close_reader(reader);
}

TEST(ReaderOpen, RefusesTheFileTheConsoleWritesTo) {
  test::scratch_dir dir;
  test::write_file(dir / "in", "text\n");
  test::write_file(dir / "other", "");
  file_identity in_identity, other_identity;
  int error = 0;
  const int in_fd = open_input_file((dir / "in").c_str(), in_identity, error);
  const int other_fd = open_input_file((dir / "other").c_str(), other_identity, error);
  ASSERT_GE(in_fd, 0);
  ASSERT_GE(other_fd, 0);
  close(in_fd);
  close(other_fd);
  text_reader reader;
  EXPECT_FALSE(open_reader(reader, (dir / "in").c_str(), in_identity));
  EXPECT_EQ(reader.fd, -1);
  EXPECT_TRUE(open_reader(reader, (dir / "in").c_str(), other_identity));
  EXPECT_EQ(drain(reader), "text\n");
  close_reader(reader);
}

TEST(ReaderErrors, AFailedReadEndsTheDataAndIsReported) {
  test::scratch_dir dir;
  test::write_file(dir / "in", "data that is never read\n");
  struct source {
    const char* name;
    int fd;
    int error;
  };
  for (const source& s :
       {source{"write-only file", open((dir / "in").c_str(), O_WRONLY), EBADF},
        source{"directory", open(dir.path.c_str(), O_RDONLY | O_DIRECTORY), EISDIR}}) {
    ASSERT_GE(s.fd, 0) << s.name;
    text_reader reader = attach_reader(s.fd);
    EXPECT_EQ(read_byte(reader), end_of_data) << s.name;
    EXPECT_TRUE(reader.failed) << s.name;
    EXPECT_EQ(reader.error, s.error) << s.name;
    EXPECT_EQ(read_byte(reader), end_of_data) << s.name;
    EXPECT_FALSE(close_reader(reader)) << s.name;
  }
}

TEST(ReaderErrors, EndOfFileIsNoError) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(write(ends[1], "ab\r\n", 4), 4);
  close(ends[1]);
  text_reader reader = attach_reader(ends[0]);
  EXPECT_EQ(drain(reader), "ab\n");
  EXPECT_FALSE(reader.failed);
  EXPECT_TRUE(close_reader(reader));
}

}  // namespace
