// The reader on descriptors that only POSIX systems give: a file open
// for writing only, a directory, a pipe.
#include "textio/text_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "test_support.h"
#include "stream_test_support.h"

namespace {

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
