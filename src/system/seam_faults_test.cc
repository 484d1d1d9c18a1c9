// The streams when the system's calls fail, through the tests' plan of
// failures: each system's errors take the back end's own way, and become
// the errnos the program reports.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "fault_plan.h"
#include "stream_test_support.h"
#include "test_support.h"
#include "textio/text_streams.h"

namespace {

TEST(SeamFaults, EverySystemErrorOfAnOpenBecomesItsErrno) {
  test::scratch_dir dir;
  test::write_file(dir / "A.TXT", "abc\n");
  for (const test::system_error_case& c : test::system_errors()) {
    {
      test::planned_failure failing(seam_call::open_input, 1, c.system_error);
      text_reader reader;
      EXPECT_FALSE(open_reader(reader, (dir / "A.TXT").c_str())) << c.system_error;
      EXPECT_EQ(reader.error, c.error) << c.system_error;
      EXPECT_EQ(reader.refused, refusal::none) << c.system_error;
    }
    {
      text_reader input;
      ASSERT_TRUE(open_reader(input, (dir / "A.TXT").c_str()));
      test::planned_failure failing(seam_call::open_output, 1, c.system_error);
      text_writer writer;
      EXPECT_FALSE(create_writer(writer, (dir / "1A.TXT").c_str(), input.identity, {})) << c.system_error;
      EXPECT_EQ(writer.error, c.error) << c.system_error;
      EXPECT_FALSE(test::read_file(dir / "1A.TXT").has_value()) << c.system_error;
    }
  }
}

TEST(SeamFaults, AnOutputRefusedOnceOpenIsRemovedWhereTheRunMadeIt) {
  // A failure after the output was opened, before a byte of it changed:
  // a file the run created is removed, one that was there is kept.
  const test::system_error_case disk = test::system_errors().front();
  for (const bool existed : {false, true}) {
    test::scratch_dir dir;
    test::write_file(dir / "A.TXT", "abc\n");
    if (existed) test::write_file(dir / "1A.TXT", "old");
    text_reader input;
    ASSERT_TRUE(open_reader(input, (dir / "A.TXT").c_str()));
    test::planned_failure failing(seam_call::output_checks, 1, disk.system_error);
    text_writer writer;
    EXPECT_FALSE(create_writer(writer, (dir / "1A.TXT").c_str(), input.identity, {})) << existed;
    EXPECT_EQ(writer.error, disk.error) << existed;
    EXPECT_EQ(test::read_file(dir / "1A.TXT"),
              existed ? std::optional<std::string>("old") : std::nullopt) << existed;
  }
}

TEST(SeamFaults, AFailedReadEndsTheDataAfterTheBlocksBeforeIt) {
  test::scratch_dir dir;
  const std::string text(reader_block_size * 2 + 100, 'x');
  test::write_file(dir / "A.TXT", text);
  const test::system_error_case disk = test::system_errors().front();
  text_reader reader;
  ASSERT_TRUE(open_reader(reader, (dir / "A.TXT").c_str()));
  test::planned_failure failing(seam_call::read, 2, disk.system_error);
  EXPECT_EQ(drain(reader), text.substr(0, reader_block_size));
  EXPECT_EQ(test::uses_of(seam_call::read), 2u);
  EXPECT_FALSE(close_reader(reader));
  EXPECT_EQ(reader.error, disk.error);
}

TEST(SeamFaults, AFailedWriteOrCloseFailsTheWriter) {
  const test::system_error_case disk = test::system_errors().front();
  for (const seam_call call : {seam_call::write, seam_call::close}) {
    test::scratch_dir dir;
    test::write_file(dir / "A.TXT", "abc\n");
    text_reader input;
    ASSERT_TRUE(open_reader(input, (dir / "A.TXT").c_str()));
    text_writer writer;
    ASSERT_TRUE(create_writer(writer, (dir / "1A.TXT").c_str(), input.identity, {}));
    test::planned_failure failing(call, 1, disk.system_error);
    write_all(writer, "abc\n");
    EXPECT_FALSE(close_writer(writer)) << static_cast<int>(call);
    EXPECT_EQ(writer.error, disk.error) << static_cast<int>(call);
    EXPECT_EQ(test::uses_of(call), 1u) << static_cast<int>(call);
  }
}

TEST(SeamFaults, AConsoleWriteThatFailsFailsTheConsole) {
  test::scratch_dir dir;
  test::write_file(dir / "LOG", "");
  text_reader log;
  ASSERT_TRUE(open_reader(log, (dir / "LOG").c_str()));
  const test::system_error_case disk = test::system_errors().front();
  console_stream console = open_console(log.file.fd);
  test::planned_failure failing(seam_call::console_write, 1, disk.system_error);
  print_message(console, to_message("abc\n"));
  EXPECT_FALSE(flush_writer(console.out));
  EXPECT_TRUE(console_failed(console));
  EXPECT_EQ(console.out.error, disk.error);
}

}  // namespace
