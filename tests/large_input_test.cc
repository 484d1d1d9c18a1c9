// An input of more than 4 GiB, fed through a named pipe so that the test
// needs no disk space: one line longer than 32 bits can count.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

constexpr std::int64_t line_bytes = (std::int64_t{9} << 29) + 5;  // 4.5 GiB and a little

// Writes one line of `line_bytes` letters and its CR LF into the pipe `name`.
[[noreturn]] void feed(const std::string& name) {
  const int fd = open(name.c_str(), O_WRONLY);
  if (fd < 0) _exit(1);
  std::vector<char> block(1 << 20, 'a');
  for (std::int64_t left = line_bytes; left > 0;) {
    const auto size = static_cast<std::size_t>(std::min<std::int64_t>(left, block.size()));
    const ssize_t done = write(fd, block.data(), size);
    if (done <= 0) _exit(1);
    left -= done;
  }
  if (write(fd, "\r\n", 2) != 2) _exit(1);
  _exit(0);
}

TEST(LargeInput, AFilePastFourGiBIsCountedInFull) {
  test::scratch_dir dir;
  ASSERT_EQ(mkfifo((dir / "BIG").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/null", (dir / "1BIG").c_str()), 0);
  const pid_t feeder = fork();
  if (feeder == 0) feed(dir / "BIG");

  const test::run_result result = test::run_program(ROWCAP_BINARY, dir.path, {"BIG", "32767"});
  int status = 0;
  waitpid(feeder, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the feeder failed";

  EXPECT_EQ(result.status, 0);
  // The first piece holds 32766 bytes and every further one 32767.
  const std::int64_t breaks = line_bytes / 32767;
  const std::string summary = test::dos(test::cp866(
      "\nСделано " + std::to_string(breaks) + " переносов и 0 замен.\n" +
      "Максимальная длина строки " + std::to_string(line_bytes + 1) + " символов.\n"));
  ASSERT_GE(result.console.size(), summary.size());
  EXPECT_EQ(result.console.substr(result.console.size() - summary.size()), summary);
}

}  // namespace
