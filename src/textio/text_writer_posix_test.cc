// The writer on what only POSIX systems give: links, /dev/full, pipes
// and their signals, descriptors of any kind as the console.
#include "textio/text_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "test_support.h"
#include "stream_test_support.h"

namespace {

TEST_F(output_fixture, CreatesTheTargetOfADanglingLink) {
  // The link's relative target is looked up in the link's own folder, so creating through it makes
  // `target` in `dir`.
  ASSERT_EQ(symlink("target", output_name.c_str()), 0);
  text_writer writer;
  ASSERT_TRUE(create_writer(writer, output_name.c_str(), input_identity, report_device(console).identity));
  write_all(writer, "x\n");
  EXPECT_TRUE(close_writer(writer));
  EXPECT_EQ(test::read_file(dir / "target"), "x\r\n");
}

TEST_F(output_fixture, NeverTruncatesTheInputThroughALink) {
  struct link_kind {
    const char* name;
    int (*make)(const char*, const char*);
  };
  // A hard link is a second name for the same file, while a symbolic one is another file that
  // leads to it; the guard must see the input behind both.
  for (const link_kind& kind : {link_kind{"hard", link}, link_kind{"symbolic", symlink}}) {
    ASSERT_EQ(kind.make(input_name.c_str(), output_name.c_str()), 0) << kind.name;
    text_writer writer;
    EXPECT_FALSE(create_writer(writer, output_name.c_str(), input_identity, report_device(console).identity)) << kind.name;
    // A refusal that came after the truncation would leave the input empty here.
    EXPECT_EQ(test::read_file(input_name), "the input\r\n") << kind.name;
    // The name must be free for the next round, as link and symlink fail with EEXIST on a name
    // that exists.
    ASSERT_EQ(unlink(output_name.c_str()), 0);
  }
}

TEST_F(output_fixture, NeverTruncatesTheFileTheConsoleWritesTo) {
  test::write_file(output_name, "the console's log\n");
  const int log = open(output_name.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(log, 0);
  const console_stream file_console = open_console(log);
  // Without a known identity the guard would have nothing to compare, and the refusal below would
  // not be put to the test.
  ASSERT_TRUE(report_device(file_console).identity.known);
  text_writer writer;
  EXPECT_FALSE(create_writer(writer, output_name.c_str(), input_identity, report_device(file_console).identity));
  EXPECT_EQ(test::read_file(output_name), "the console's log\n");

  // A console on another file guards only that one.
  close(log);
  const int other = open((dir / "LOG").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(other, 0);
  const console_stream elsewhere = open_console(other);
  // The name is the one refused above; what differs is the console's identity, so the earlier
  // refusal came from that.
  EXPECT_TRUE(create_writer(writer, output_name.c_str(), input_identity, report_device(elsewhere).identity));
  write_all(writer, "x\n");
  EXPECT_TRUE(close_writer(writer));
  EXPECT_EQ(test::read_file(output_name), "x\r\n");
  close(other);
}

TEST_F(output_fixture, AFailedWriteIsReportedAndLaterBytesAreDropped) {
  text_writer writer;
  ASSERT_TRUE(create_writer(writer, "/dev/full", input_identity, report_device(console).identity));
  // One byte more than a block, so a write to the device is tried, and fails, before anything
  // flushes or closes the writer.
  write_all(writer, std::string(writer_block_size + 1, 'f'));
  EXPECT_TRUE(writer.failed);
  EXPECT_EQ(writer.error, ENOSPC);

  // Point the failed writer at a good file: nothing more may reach it.
  const int good = open(output_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(good, 0);
  writer.file = descriptor(good, true);
  write_all(writer, "late bytes\n");
  // The failure sticks: the close reports it although the file now behind the writer would take
  // every byte.
  EXPECT_FALSE(close_writer(writer));
  EXPECT_EQ(test::read_file(output_name), "");
}

TEST_F(output_fixture, AFailureOnlyAtTheFinalFlushIsReported) {
  text_writer writer;
  ASSERT_TRUE(create_writer(writer, "/dev/full", input_identity, report_device(console).identity));
  // These come to 7 bytes with the CR and stay in the buffer, so no write has been tried and
  // `failed` is still false; the close makes the first one.
  write_all(writer, "short\n");
  EXPECT_FALSE(writer.failed);
  EXPECT_FALSE(close_writer(writer));
  EXPECT_EQ(writer.error, ENOSPC);
}

TEST_F(output_fixture, StreamsDroppedWithoutClosingWriteOutAndCloseWhatTheyOwn) {
  // Through a write-behind thread too: what was collected and handed over
  // reaches the file, and no descriptor is left open.
  for (const std::size_t behind : {std::size_t{0}, output_behind_block_size}) {
    // As written out this is three blocks and 7 bytes, so full buffers are spilled on the way and
    // a tail is left for the destructor.
    const std::string text = std::string(3 * writer_block_size + 5, 'w') + "\n";
    int writer_fd = -1;
    int reader_fd = -1;
    {
      text_writer writer;
      ASSERT_TRUE(create_writer(writer, output_name.c_str(), input_identity, report_device(console).identity));
      allow_write_behind(writer, behind);
      write_all(writer, text);
      writer_fd = writer.file.fd;
      text_reader reader;
      ASSERT_TRUE(open_test_reader(reader, input_name));
      reader_fd = reader.file.fd;
      // Moving a stream hands its file on: only the last owner closes it.
      text_writer moved = std::move(writer);
      // With -1 left behind, the destructor of the emptied writer has no descriptor to close a
      // second time.
      EXPECT_EQ(writer.file.fd, -1);
      EXPECT_EQ(moved.file.fd, writer_fd);
    }
    EXPECT_EQ(test::read_file(output_name), test::dos(text)) << "write-behind block " << behind;
    // F_GETFD fails on a number that is not open. The system hands freed numbers out again, so a
    // descriptor opened and kept since the block ended could make this check fail wrongly.
    EXPECT_EQ(fcntl(writer_fd, F_GETFD), -1) << "the output's descriptor is still open";
    EXPECT_EQ(fcntl(reader_fd, F_GETFD), -1) << "the input's descriptor is still open";
  }
  // The console's descriptor is not the writer's to close.
  {
    console_stream standard = open_console(STDOUT_FILENO);
  }
  EXPECT_NE(fcntl(STDOUT_FILENO, F_GETFD), -1);
}

TEST(ConsoleWriter, ABrokenPipeFailsTheWriterWithoutEndingTheProcess) {
  // By default SIGPIPE ends the process; ignored, it lets the write fail with EPIPE, which the
  // writer can record.
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  console_stream console = open_console(ends[1]);
  EXPECT_FALSE(console.shown_at_once);
  write_all(console.out, "nobody reads this\n");
  EXPECT_FALSE(flush_writer(console.out));
  EXPECT_EQ(console.out.error, EPIPE);
  close(ends[1]);
  std::signal(SIGPIPE, previous);
}

TEST(ConsoleWriter, WaitsWhileAPipeThatDoesNotBlockIsFull) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // With O_NONBLOCK a write to a full pipe fails with EAGAIN instead of sleeping, so the writer
  // itself has to wait and try again.
  ASSERT_EQ(fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK), 0);
  // Far more than a pipe holds, read only after a pause.
  std::string text;
  // Each line carries its own number, so a part lost, repeated or out of order shows in the
  // comparison.
  for (int i = 0; text.size() < 1024 * 1024; ++i) text += "line " + std::to_string(i) + "\n";
  std::string arrived;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    char chunk[4096];
    // read returns 0 only when no write end is open any more, which is what ends this loop.
    for (ssize_t got; (got = read(ends[0], chunk, sizeof chunk)) > 0;) {
      arrived.append(chunk, static_cast<std::size_t>(got));
    }
  });
  console_stream console = open_console(ends[1]);
  write_all(console.out, text);
  EXPECT_TRUE(flush_writer(console.out));
  EXPECT_FALSE(console.out.failed);
  // This must come before the join: with the write end open the reader would sleep in read for
  // good, and the join with it.
  close(ends[1]);
  reader.join();
  close(ends[0]);
  EXPECT_EQ(arrived, test::dos(text));
}

TEST(ConsoleWriter, OnlyAReaderGoingAwayIsNoFailure) {
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  struct console_case {
    const char* name;
    int fd;
    bool failed;
  };
  // Both the closed pipe and the full device make the write fail, with EPIPE and ENOSPC; only the
  // second counts as the console's failure.
  for (const console_case& c : {console_case{"closed pipe", ends[1], false},
                                console_case{"full device", open("/dev/full", O_WRONLY), true},
                                console_case{"null device", open("/dev/null", O_WRONLY), false}}) {
    ASSERT_GE(c.fd, 0) << c.name;
    console_stream console = open_console(c.fd);
    write_all(console.out, "report\n");
    // The result is left aside, since it is false for the closed pipe too; console_failed is what
    // tells the two apart.
    flush_writer(console.out);
    EXPECT_EQ(console_failed(console), c.failed) << c.name;
    close(c.fd);
  }
  std::signal(SIGPIPE, previous);
}

}  // namespace
