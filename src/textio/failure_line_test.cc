#include "textio/failure_line.h"

#include <string>

#include <gtest/gtest.h>

#include "memory_streams.h"
#include "textio/console_devices.h"

namespace {

// Appends what it is handed to the string it is given.
int append_to(void* context, const unsigned char* bytes, std::size_t size) {
  static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(bytes), size);
  return 0;
}

// A check's lines go out whole and in order, however the buffer's end
// falls among them, and the buffer fills to its end before it is written,
// so that a thread takes over writing them once one has filled, as it
// does for any other writer.
TEST(FindingLines, FillTheBufferToItsEndAndGoOutWholeAndInOrder) {
  std::string report;
  console_stream console = test::console_writing_to(writer_to(byte_sink{append_to, &report}, 64));
  ASSERT_NE(console.devices, nullptr);
  console.devices->error.terminal = false;  // names go out as they are, as in a file or a pipe
  console.devices->error.names = nullptr;
  for (const std::size_t buffer_size : {std::size_t{37}, std::size_t{100}, std::size_t{4096}}) {
    std::string written;
    text_writer lines = writer_to(byte_sink{append_to, &written}, buffer_size);
    allow_write_behind(lines, 2 * buffer_size);
    std::string expected;
    for (int i = 1; i <= 600; ++i) {
      // Names and numbers of several lengths, so that lines straddle the
      // buffer's end at every place.
      const std::string name = std::string(static_cast<std::size_t>(i % 7 + 1), 'a') + ".TXT";
      if (i % 5 == 0) {
        put_finding_line(lines, console, name, i * 13, finding::control_byte, 7);
        expected += name + ":" + std::to_string(i * 13) + ": control byte ^G" + error_line_end();
      } else {
        put_finding_line(lines, console, name, i * 13, finding::long_line, 80 + i);
        expected += name + ":" + std::to_string(i * 13) + ": line longer than " +
                    std::to_string(80 + i) + error_line_end();
      }
    }
    EXPECT_NE(lines.behind, nullptr) << buffer_size << ": no thread took over the full buffers";
    EXPECT_TRUE(close_writer(lines)) << buffer_size;
    EXPECT_EQ(written, expected) << buffer_size;
  }
  EXPECT_EQ(report, "");
}

}  // namespace
