#include "textio/text_writer.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "test_support.h"
#include "stream_test_support.h"

namespace {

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
    text_writer writer = test::memory_writer(&sink);
    write_all(writer, t.written);
    EXPECT_TRUE(close_writer(writer));
    EXPECT_EQ(sink, t.expected);
  }
}

TEST(WriterTranslation, CrLfPairStraddlesABlockEdge) {
  std::string sink;
  text_writer writer = test::memory_writer(&sink);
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
    std::filesystem::remove(output_name);
    if (c.existing != nullptr) test::write_file(output_name, c.existing);
    text_writer writer;
    ASSERT_TRUE(create_writer(writer, output_name.c_str(), input_identity, report_device(console).identity)) << c.name;
    write_all(writer, c.written);
    EXPECT_TRUE(close_writer(writer)) << c.name;
    EXPECT_EQ(test::read_file(output_name), c.expected) << c.name;
  }
}

TEST_F(output_fixture, KeepsAReadOnlyFileEvenForRoot) {
  test::write_file(output_name, "keep me\n");
  ASSERT_TRUE(test::make_read_only(output_name));
  text_writer writer;
  EXPECT_FALSE(create_writer(writer, output_name.c_str(), input_identity, report_device(console).identity));
  EXPECT_EQ(writer.error, EACCES);
  EXPECT_EQ(test::read_file(output_name), "keep me\n");
}

TEST_F(output_fixture, RefusesNamesThatCannotBeCreated) {
  for (const std::string& name :
       {dir.path, dir / "no/such/folder", dir / std::string(300, 'n'), std::string()}) {
    text_writer writer;
    EXPECT_FALSE(create_writer(writer, name.c_str(), input_identity, report_device(console).identity)) << name;
    EXPECT_NE(writer.error, 0) << name;
  }
}

}  // namespace

namespace {

// A sink whose first write fails, late: it waits first, so that the
// writer fills the write-behind ring while that write is still out.
int fail_first_write_late(void* context, const unsigned char*, std::size_t) {
  int& writes = *static_cast<int*>(context);
  if (writes++ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(300));
  return ENOSPC;
}

TEST(WriterBehind, AFailedWriteStopsTheWriterWithinTheBlocksInFlight) {
  // The writer may fill the ring's other blocks while the first is being
  // written; the block it waits for next comes free only once that write
  // has failed, so the writer fails there, before it fills one more.
  int writes = 0;
  text_writer writer = writer_to(byte_sink{fail_first_write_late, &writes}, writer_block_size);
  allow_write_behind(writer, output_behind_block_size);
  const std::size_t in_flight = writer_block_size + (ring_slots - 1) * output_behind_block_size;
  std::size_t taken = 0;
  while (!writer.failed && taken < 4 * in_flight) {
    put_raw_byte(writer, 'x');
    ++taken;
  }
  EXPECT_TRUE(writer.failed);
  EXPECT_EQ(writer.error, ENOSPC);
  // The blocks in flight, and the byte that found them all out.
  EXPECT_LE(taken, in_flight + 1);
  EXPECT_FALSE(close_writer(writer));
  EXPECT_EQ(writes, 1) << "a write after the failed one";
}

}  // namespace
