#include "textio/text_writer.h"

#include <cerrno>
#include <filesystem>
#include <string>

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
    ASSERT_TRUE(create_writer(writer, output_name.c_str(), input.identity, console.device->identity)) << c.name;
    write_all(writer, c.written);
    EXPECT_TRUE(close_writer(writer)) << c.name;
    EXPECT_EQ(test::read_file(output_name), c.expected) << c.name;
  }
}

TEST_F(output_fixture, KeepsAReadOnlyFileEvenForRoot) {
  test::write_file(output_name, "keep me\n");
  ASSERT_TRUE(test::make_read_only(output_name));
  text_writer writer;
  EXPECT_FALSE(create_writer(writer, output_name.c_str(), input.identity, console.device->identity));
  EXPECT_EQ(writer.error, EACCES);
  EXPECT_EQ(test::read_file(output_name), "keep me\n");
}

TEST_F(output_fixture, RefusesNamesThatCannotBeCreated) {
  for (const std::string& name :
       {dir.path, dir / "no/such/folder", dir / std::string(300, 'n'), std::string()}) {
    text_writer writer;
    EXPECT_FALSE(create_writer(writer, name.c_str(), input.identity, console.device->identity)) << name;
    EXPECT_NE(writer.error, 0) << name;
  }
}

}  // namespace
