// What the tests of the reader and the writer share.
#pragma once

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "memory_streams.h"
#include "test_support.h"
#include "textio/text_streams.h"

// Returns every byte the reader delivers up to end of data.
inline std::string drain(text_reader& reader) {
  std::string got;
  for (int c = read_byte(reader); c != end_of_data; c = read_byte(reader)) {
    got += static_cast<char>(c);
  }
  return got;
}

// Writes every byte of `bytes` in text mode.
inline void write_all(text_writer& writer, std::string_view bytes) {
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
  console_stream console = test::memory_console(&console_bytes);  // a console that is no file
};
