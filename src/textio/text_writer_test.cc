#include "textio/text_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

// Writes every byte of `bytes` in text mode.
void write_all(text_writer& writer, std::string_view bytes) {
  for (const char c : bytes) write_byte(writer, static_cast<unsigned char>(c));
}

// A scratch folder with an input file opened as a reader, the source that
// every created writer must protect.
struct output_fixture : ::testing::Test {
  void SetUp() override {
    test::write_file(input_name, "the input\r\n");
    ASSERT_TRUE(open_reader(input, input_name.c_str()));
  }
  void TearDown() override { close_reader(input); }

  test::scratch_dir dir;
  std::string input_name = dir / "A.TXT";
  std::string output_name = dir / "1A.TXT";
  text_reader input;
  std::string console_bytes;
  text_writer console = memory_writer(&console_bytes);  // a console that is no file
};

TEST(WriterTranslation, LineFeedsBecomeCrLfAndNothingElseChanges) {
  std::string bytes;
  for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
  const std::string long_text = std::string(3 * writer_block_size + 7, 'q') + "\n";
  struct translation {
    std::string written;
    std::string expected;
  };
  for (const translation& t : {translation{"", ""}, translation{"a\nb", "a\r\nb"},
                               translation{"\n\n", "\r\n\r\n"}, translation{"\r\n", "\r\r\n"},
                               translation{bytes, test::dos(bytes)},
                               translation{long_text, test::dos(long_text)}}) {
    std::string sink;
    text_writer writer = memory_writer(&sink);
    write_all(writer, t.written);
    EXPECT_TRUE(close_writer(writer));
    EXPECT_EQ(sink, t.expected);
  }
}

TEST(WriterTranslation, CrLfPairStraddlesABlockEdge) {
  std::string sink;
  text_writer writer = memory_writer(&sink);
  const std::string text = std::string(writer_block_size - 1, 'x') + "\n";
  write_all(writer, text);
  EXPECT_TRUE(close_writer(writer));
  EXPECT_EQ(sink, test::dos(text));
}

TEST_F(output_fixture, CreatesOrTruncatesAndWritesDosText) {
  struct creation {
    const char* name;
    const char* existing;   // what the file holds before, or nullptr: no file
    const char* written;    // bytes written
    const char* expected;   // what the file holds after the close
  };
  for (const creation& c : {creation{"missing", nullptr, "one\ntwo\n", "one\r\ntwo\r\n"},
                            creation{"missing, nothing written", nullptr, "", ""},
                            creation{"longer existing file", "oooooooooooooooooooo", "new\n", "new\r\n"},
                            creation{"existing, nothing written", "old", "", ""}}) {
    unlink(output_name.c_str());
    if (c.existing != nullptr) test::write_file(output_name, c.existing);
    text_writer writer;
    ASSERT_TRUE(create_writer(writer, output_name.c_str(), input, console)) << c.name;
    write_all(writer, c.written);
    EXPECT_TRUE(close_writer(writer)) << c.name;
    EXPECT_EQ(test::read_file(output_name), c.expected) << c.name;
  }
}

TEST_F(output_fixture, CreatesTheTargetOfADanglingLink) {
  ASSERT_EQ(symlink("target", output_name.c_str()), 0);
  text_writer writer;
  ASSERT_TRUE(create_writer(writer, output_name.c_str(), input, console));
  write_all(writer, "x\n");
  EXPECT_TRUE(close_writer(writer));
  EXPECT_EQ(test::read_file(dir / "target"), "x\r\n");
}

TEST_F(output_fixture, NeverTruncatesTheInputThroughALink) {
  struct link_kind {
    const char* name;
    int (*make)(const char*, const char*);
  };
  for (const link_kind& kind : {link_kind{"hard", link}, link_kind{"symbolic", symlink}}) {
    ASSERT_EQ(kind.make(input_name.c_str(), output_name.c_str()), 0) << kind.name;
    text_writer writer;
    EXPECT_FALSE(create_writer(writer, output_name.c_str(), input, console)) << kind.name;
    EXPECT_EQ(test::read_file(input_name), "the input\r\n") << kind.name;
    ASSERT_EQ(unlink(output_name.c_str()), 0);
  }
}

TEST_F(output_fixture, NeverTruncatesTheFileTheConsoleWritesTo) {
  test::write_file(output_name, "the console's log\n");
  const int log = open(output_name.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(log, 0);
  text_writer file_console = console_writer(log);
  ASSERT_TRUE(file_console.identity.known);
  text_writer writer;
  EXPECT_FALSE(create_writer(writer, output_name.c_str(), input, file_console));
  EXPECT_EQ(test::read_file(output_name), "the console's log\n");

  // A console on another file guards only that one.
  close(log);
  const int other = open((dir / "LOG").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(other, 0);
  const text_writer elsewhere = console_writer(other);
  EXPECT_TRUE(create_writer(writer, output_name.c_str(), input, elsewhere));
  write_all(writer, "x\n");
  EXPECT_TRUE(close_writer(writer));
  EXPECT_EQ(test::read_file(output_name), "x\r\n");
  close(other);
}

TEST_F(output_fixture, KeepsAReadOnlyFileEvenForRoot) {
  test::write_file(output_name, "keep me\n");
  ASSERT_EQ(chmod(output_name.c_str(), 0444), 0);
  text_writer writer;
  EXPECT_FALSE(create_writer(writer, output_name.c_str(), input, console));
  EXPECT_EQ(writer.error, EACCES);
  EXPECT_EQ(test::read_file(output_name), "keep me\n");
}

TEST_F(output_fixture, RefusesNamesThatCannotBeCreated) {
  for (const std::string& name :
       {dir.path, dir / "no/such/folder", dir / std::string(300, 'n'), std::string()}) {
    text_writer writer;
    EXPECT_FALSE(create_writer(writer, name.c_str(), input, console)) << name;
    EXPECT_NE(writer.error, 0) << name;
  }
}

TEST_F(output_fixture, AFailedWriteIsReportedAndLaterBytesAreDropped) {
  text_writer writer;
  ASSERT_TRUE(create_writer(writer, "/dev/full", input, console));
  write_all(writer, std::string(writer_block_size + 1, 'f'));
  EXPECT_TRUE(writer.failed);
  EXPECT_EQ(writer.error, ENOSPC);

  // Point the failed writer at a good file: nothing more may reach it.
  const int good = open(output_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(good, 0);
  close(writer.fd);
  writer.fd = good;
  write_all(writer, "late bytes\n");
  EXPECT_FALSE(close_writer(writer));
  EXPECT_EQ(test::read_file(output_name), "");
}

TEST_F(output_fixture, AFailureOnlyAtTheFinalFlushIsReported) {
  text_writer writer;
  ASSERT_TRUE(create_writer(writer, "/dev/full", input, console));
  write_all(writer, "short\n");
  EXPECT_FALSE(writer.failed);
  EXPECT_FALSE(close_writer(writer));
  EXPECT_EQ(writer.error, ENOSPC);
}

TEST(ConsoleWriter, ABrokenPipeFailsTheWriterWithoutEndingTheProcess) {
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  text_writer console = console_writer(ends[1]);
  EXPECT_FALSE(console.flush_each_message);
  write_all(console, "nobody reads this\n");
  EXPECT_FALSE(flush_writer(console));
  EXPECT_EQ(console.error, EPIPE);
  close(ends[1]);
  std::signal(SIGPIPE, previous);
}

TEST(ConsoleWriter, WaitsWhileAPipeThatDoesNotBlockIsFull) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK), 0);
  // Far more than a pipe holds, read only after a pause.
  std::string text;
  for (int i = 0; text.size() < 1024 * 1024; ++i) text += "line " + std::to_string(i) + "\n";
  std::string arrived;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    char chunk[4096];
    for (ssize_t got; (got = read(ends[0], chunk, sizeof chunk)) > 0;) {
      arrived.append(chunk, static_cast<std::size_t>(got));
    }
  });
  text_writer console = console_writer(ends[1]);
  write_all(console, text);
  EXPECT_TRUE(flush_writer(console));
  EXPECT_FALSE(console.failed);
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
  for (const console_case& c : {console_case{"closed pipe", ends[1], false},
                                console_case{"full device", open("/dev/full", O_WRONLY), true},
                                console_case{"null device", open("/dev/null", O_WRONLY), false}}) {
    ASSERT_GE(c.fd, 0) << c.name;
    text_writer console = console_writer(c.fd);
    write_all(console, "report\n");
    flush_writer(console);
    EXPECT_EQ(console_failed(console), c.failed) << c.name;
    close(c.fd);
  }
  std::signal(SIGPIPE, previous);
}

}  // namespace
