// The reader on descriptors that only POSIX systems give: a file open
// for writing only, a directory, a pipe, one read ahead by a thread; and
// the console on a FIFO, a pipe or a terminal as the input.
#include "textio/text_reader.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "system/system.h"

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

#if defined(__linux__)
// Returns the ids of this process's threads, as /proc lists them.
std::set<std::string> thread_ids() {
  std::set<std::string> ids;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    ids.insert(task.path().filename().string());
  }
  return ids;
}

// Returns the voluntary context switches of the threads of this process
// that are not among `left_out`, as /proc counts them.
long wakes_of_threads_but(const std::set<std::string>& left_out) {
  long wakes = 0;
  for (const std::string& id : thread_ids()) {
    if (left_out.count(id) != 0) continue;
    std::ifstream status("/proc/self/task/" + id + "/status");
    for (std::string line; std::getline(status, line);) {
      constexpr std::string_view key = "voluntary_ctxt_switches:";
      if (line.compare(0, key.size(), key) == 0) wakes += std::stol(line.substr(key.size()));
    }
  }
  return wakes;
}

// A pipe read ahead whose writer falls quiet while it is held open, as
// `tail -f` leaves it: while the reader waits for the next block, the
// thread that reads ahead waits for the writer without waking; it looks
// in short spells whether its reader still wants bytes only where the
// reader may stop meanwhile. The bytes that come at last are read whole.
TEST(ReadAhead, AQuietWriterWakesNoThreadWhileTheReaderWaitsForIt) {
  // The threads counted are this one, which waits for the block, and the
  // one that reads ahead: not those a sanitizer's runtime starts with the
  // process's first thread, which one started and ended here brings on.
  std::thread([] {}).join();
  std::set<std::string> left_out = thread_ids();
  left_out.erase(std::to_string(gettid()));
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // One whole block starts the thread that reads ahead.
  widen_pipe(ends[0], 2 * reader_block_size);
  const std::string block(reader_block_size, 'a');
  ASSERT_EQ(write(ends[1], block.data(), block.size()), static_cast<ssize_t>(block.size()));
  text_reader reader = attach_reader(ends[0]);
  reader.pipe = true;
  allow_read_ahead(reader);
  ASSERT_TRUE(refill_reader(reader));
  ASSERT_EQ(static_cast<std::size_t>(reader.limit - reader.next), block.size());
  ASSERT_NE(reader.ahead, nullptr);
  long wakes = -1;
  std::thread writer([&wakes, &ends, &left_out] {
    left_out.insert(std::to_string(gettid()));
    // Time for the thread to find its reader waiting, then a third of a
    // second in which spells of 20 ms would wake it fifteen times.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const long before = wakes_of_threads_but(left_out);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    wakes = wakes_of_threads_but(left_out) - before;
    EXPECT_EQ(write(ends[1], "end\n", 4), 4);
    close(ends[1]);
  });
  // Waits here, on this thread, for the block the writer has not yet given.
  const bool more = refill_reader(reader);
  writer.join();
  ASSERT_TRUE(more);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(reader.next),
                        static_cast<std::size_t>(reader.limit - reader.next)),
            "end\n");
  EXPECT_LE(wakes, 2) << "the threads woke while the reader waited for a quiet writer";
  EXPECT_FALSE(refill_reader(reader));
  EXPECT_TRUE(close_reader(reader));
  close(ends[0]);
}
#endif

TEST(ReaderGuards, AConsoleThatGivesBackWhatIsWrittenIsNeverTheInput) {
  // A console whose bytes a reader of the input would get back (a file, a
  // FIFO, a pipe reached by its name in /proc) refuses the input, and the
  // output, before a byte is read. A terminal or /dev/null shows or drops
  // what is written and reads other bytes: it may be the input too.
  test::scratch_dir dir;
  test::write_file(dir / "FILE", "x\n");
  ASSERT_EQ(mkfifo((dir / "FIFO").c_str(), 0600), 0);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
  const std::string terminal_name = ptsname(terminal);
  struct console_case {
    const char* name;
    std::string input;  // the input's name
    int console;        // the console's descriptor, on that same file
    bool refused;
  };
  const std::vector<console_case> cases = {
      {"a regular file", dir / "FILE", open((dir / "FILE").c_str(), O_RDWR), true},
      {"a FIFO, read and written", dir / "FIFO", open((dir / "FIFO").c_str(), O_RDWR), true},
      {"a pipe, by its name in /proc", "/proc/self/fd/" + std::to_string(ends[1]), ends[1], true},
      {"a pseudo-terminal", terminal_name, open(terminal_name.c_str(), O_RDWR | O_NOCTTY), false},
      {"/dev/null", "/dev/null", open("/dev/null", O_RDWR), false},
  };
  for (const console_case& c : cases) {
    ASSERT_GE(c.console, 0) << c.name;
    const console_device device = console_device_on(c.console, true);
    text_reader reader;
    file_identity input;
    EXPECT_EQ(open_reader(reader, c.input.c_str(), device.identity, input), !c.refused) << c.name;
    if (c.refused) {
      EXPECT_EQ(reader.refused, refusal::console_file) << c.name;
      EXPECT_EQ(reader.file.fd, -1) << c.name;
      int fd = -1;
      refusal why = refusal::none;
      EXPECT_EQ(open_output_file(c.input.c_str(), {}, device.identity, fd, why), EEXIST) << c.name;
      EXPECT_EQ(why, refusal::console_file) << c.name;
    }
    close_reader(reader);
    if (c.console != ends[1]) close(c.console);
  }
  EXPECT_EQ(test::read_file(dir / "FILE"), "x\n");
  close(ends[0]);
  close(ends[1]);
  close(terminal);
}

}  // namespace
