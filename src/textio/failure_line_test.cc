#include "textio/failure_line.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "memory_streams.h"
#include "test_support.h"
#include "textio/console_devices.h"

namespace {

// The records of a check's findings become their lines on standard error,
// whole and in order, however the ends of the writer's buffer and blocks
// fall among them, composed on a thread that takes over once a buffer has
// filled: straight among the gathered bytes where the name goes out as it
// is, and composed as a failure line where it takes a form (carets on a
// terminal).
TEST(FindingLines, RecordsBecomeTheirLinesWholeAndInOrder) {
  const std::string name("a\x01" "b.TXT");
  struct form_case {
    const char* name;
    bool terminal;
    std::string shown;  // the name as standard error shows it
  };
  for (const form_case& form : {form_case{"a file", false, name}, form_case{"a terminal", true, "a^Ab.TXT"}}) {
    for (const std::size_t buffer_size : {std::size_t{48}, std::size_t{160}, std::size_t{4096}}) {
      const std::string where = std::string(form.name) + ", a buffer of " + std::to_string(buffer_size);
      test::scratch_dir dir;
      int fd = -1;
      refusal why = refusal::none;
      ASSERT_EQ(open_output_file((dir / "ERRORS").c_str(), {}, {}, fd, why), 0) << where;
      console_stream console = test::console_writing_to(text_writer{});
      ASSERT_NE(console.devices, nullptr);
      console.devices->error = console_device{};
      console.devices->error.fd = fd;
      console.devices->error.terminal = form.terminal;
      finding_lines lines{console.devices.get(), name, 80};
      std::string expected;
      {
        text_writer records = writer_to(finding_line_sink(lines), buffer_size);
        allow_write_behind(records, 2 * buffer_size);
        for (std::int64_t i = 1; i <= 2000; ++i) {
          // Numbers of several lengths, so that lines of several lengths
          // meet the buffer's end.
          const std::int64_t line = i * i * 37;
          if (i % 5 == 0) {
            put_finding(records, line, finding::control_byte, 7);
            expected += form.shown + ":" + std::to_string(line) + ": control byte ^G" + error_line_end();
          } else {
            put_finding(records, line, finding::long_line, 0);
            expected += form.shown + ":" + std::to_string(line) + ": line longer than 80" +
                        error_line_end();
          }
        }
        EXPECT_NE(records.behind, nullptr) << where << ": no thread took over the full buffers";
        EXPECT_TRUE(close_writer(records)) << where;
      }
      EXPECT_EQ(close_file(fd), 0) << where;
      EXPECT_EQ(test::read_file(dir / "ERRORS"), expected) << where;
    }
  }
}

// Standard error that writes into the input gets none of the lines.
TEST(FindingLines, NeverReachTheInput) {
  test::scratch_dir dir;
  test::write_file(dir / "A.TXT", "text\n");
  int fd = -1;
  file_identity input;
  refusal why = refusal::none;
  ASSERT_EQ(open_input_file((dir / "A.TXT").c_str(), fd, input, why), 0);
  EXPECT_EQ(close_file(fd), 0);
  // Standard error on the input itself, emptied, so that any line shows.
  ASSERT_EQ(open_output_file((dir / "A.TXT").c_str(), {}, {}, fd, why), 0);
  console_stream console = test::console_writing_to(text_writer{});
  ASSERT_NE(console.devices, nullptr);
  console.devices->input = input;
  console.devices->error = console_device{};
  console.devices->error.fd = fd;
  console.devices->error.identity = input;
  finding_lines lines{console.devices.get(), "A.TXT", 80};
  text_writer records = writer_to(finding_line_sink(lines), 64);
  for (int i = 1; i <= 100; ++i) put_finding(records, i, finding::control_byte, 1);
  for (int i = 101; i <= 200; ++i) put_finding(records, i, finding::long_line, 0);
  EXPECT_TRUE(close_writer(records));
  EXPECT_EQ(close_file(fd), 0);
  EXPECT_EQ(test::read_file(dir / "A.TXT"), "");
}

}  // namespace
