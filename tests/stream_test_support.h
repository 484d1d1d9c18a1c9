// What the tests of the reader and the writer share.
#pragma once

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "memory_streams.h"
#include "system/system.h"
#include "test_support.h"
#include "textio/text_streams.h"

// Opens `name` as `reader` as open_reader does, with no console to guard
// against; which file it is goes to `identity` where one is given.
inline bool open_test_reader(text_reader& reader, const std::string& name,
                             file_identity* identity = nullptr) {
  file_identity opened;
  const bool open = open_reader(reader, name.c_str(), file_identity{}, opened);
  if (identity != nullptr) *identity = opened;
  return open;
}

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
    ASSERT_TRUE(open_test_reader(input, input_name, &input_identity));
  }
  void TearDown() override { close_reader(input); }

  test::scratch_dir dir;
  std::string input_name = dir / "A.TXT";
  std::string output_name = dir / "1A.TXT";
  text_reader input;
  file_identity input_identity;  // which file the input is
  std::string console_bytes;
  console_stream console = test::memory_console(&console_bytes);  // a console that is no file
};
