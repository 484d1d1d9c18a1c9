// The whole run in this process, where the system's answers can be
// changed: threads that cannot be started.
#include "cli/driver.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "memory_streams.h"
#include "textio/thread_start.h"
#include "test_support.h"

namespace {

// What one run left: the status, the console's bytes and the output's.
struct run_outcome {
  int status = -1;
  std::string console;
  std::string output;
  unsigned thread_attempts = 0;  // how many threads the run tried to start
};

// Runs `rowcap A.TXT 5` on `input` in a scratch folder, the thread starts
// whose bits are set in `refused` failing as on a system out of threads.
run_outcome run_refusing(const std::string& input, std::uint32_t refused, bool threads = true) {
  test::scratch_dir dir;
  test::write_file(dir / "A.TXT", input);
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path);
  run_outcome outcome;
  console_stream console = test::memory_console(&outcome.console);
  const char* argv[] = {"rowcap", "A.TXT", "5", nullptr};
  refuse_thread_starts(refused);
  outcome.status = run_command(parse_command_line(3, argv), console, threads);
  outcome.thread_attempts = refuse_thread_starts(0);
  close_writer(console.out);
  std::filesystem::current_path(before);
  outcome.output = test::read_file(dir / "1A.TXT").value_or("missing");
  return outcome;
}

TEST(ThreadsThatCannotStart, TheRunGoesOnWithoutThemByteForByte) {
  // Large enough for the read-ahead, the output's and the console's
  // threads: whole blocks of input, and more report than one block.
  std::string input;
  for (int i = 0; i < 40000; ++i) input += "abcdefghijklmnopqrstuvwxyz0123\r\n";
  const run_outcome alone = run_refusing(input, 0, false);
  ASSERT_EQ(alone.status, 0);
  EXPECT_EQ(alone.thread_attempts, 0u);
  const run_outcome threaded = run_refusing(input, 0);
  ASSERT_EQ(threaded.thread_attempts, 3u) << "the input no longer starts every thread";
  EXPECT_EQ(threaded.status, 0);
  EXPECT_TRUE(threaded.console == alone.console && threaded.output == alone.output);

  // Each thread alone, each pair and all three refused, in the order the
  // run starts them.
  for (std::uint32_t refused = 1; refused < 8; ++refused) {
    const run_outcome run = run_refusing(input, refused);
    EXPECT_EQ(run.status, 0) << "refused " << refused;
    EXPECT_EQ(run.thread_attempts, 3u) << "refused " << refused;
    EXPECT_TRUE(run.console == alone.console) << "refused " << refused;
    EXPECT_TRUE(run.output == alone.output) << "refused " << refused;
  }
}

}  // namespace
