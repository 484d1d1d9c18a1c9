// The Windows system calls of the streams: what Windows has that POSIX
// systems do not, and what its C runtime would get wrong by default.
#include "system/system.h"
#include "system/system_windows.h"

#include <windows.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "test_support.h"
#include "textio/text_streams.h"

namespace {

TEST(WindowsFiles, TheReadOnlyAttributeKeepsAnOutput) {
  test::scratch_dir dir;
  test::write_file(dir / "1A.TXT", "keep me\r\n");
  ASSERT_TRUE(test::make_read_only(dir / "1A.TXT"));
  refusal why = refusal::none;
  int fd = -1;
  EXPECT_EQ(open_output_file((dir / "1A.TXT").c_str(), {}, {}, fd, why), EACCES);
  EXPECT_EQ(why, refusal::read_only);
  EXPECT_EQ(fd, -1);
  EXPECT_EQ(test::read_file(dir / "1A.TXT"), "keep me\r\n");
}

TEST(WindowsFiles, TwoNamesOfOneFileHaveOneIdentityAndOtherFilesAnother) {
  test::scratch_dir dir;
  test::write_file(dir / "A.TXT", "a");
  test::write_file(dir / "B.TXT", "b");
  file_identity first, again, other;
  refusal why = refusal::none;
  int a = -1, a2 = -1, b = -1, out = -1;
  ASSERT_EQ(open_input_file((dir / "A.TXT").c_str(), a, first, why), 0);
  ASSERT_EQ(open_input_file((dir / "./A.TXT").c_str(), a2, again, why), 0);
  ASSERT_EQ(open_input_file((dir / "B.TXT").c_str(), b, other, why), 0);
  EXPECT_TRUE(first.known && first.regular);
  EXPECT_TRUE(same_file(first, again));
  EXPECT_FALSE(same_file(first, other));
  // An output on the input's name is refused before it is emptied.
  EXPECT_EQ(open_output_file((dir / "A.TXT").c_str(), first, {}, out, why), EEXIST);
  EXPECT_EQ(out, -1);
  EXPECT_EQ(test::read_file(dir / "A.TXT"), "a");
  for (const int fd : {a, a2, b}) close_file(fd);
}

TEST(WindowsFiles, NamesOutsideAnyAnsiCodePageOpen) {
  test::scratch_dir dir;
  const std::string name = dir / "файл-ü-中文-\xF0\x9F\x93\x84.txt";
  text_reader reader;
  test::write_file(name, "x\r\n");
  ASSERT_TRUE(open_reader(reader, name.c_str()));
  EXPECT_EQ(read_byte(reader), 'x');
  close_reader(reader);
}

TEST(WindowsFiles, WritesGoOutInBinaryMode) {
  test::scratch_dir dir;
  refusal why = refusal::none;
  int fd = -1;
  ASSERT_EQ(open_output_file((dir / "OUT").c_str(), {}, {}, fd, why), 0);
  const unsigned char bytes[] = {'a', '\r', '\n', '\n', 0x1A, 'b'};
  EXPECT_EQ(write_file_bytes(fd, bytes, sizeof bytes), 0);
  EXPECT_EQ(close_file(fd), 0);
  EXPECT_EQ(test::read_file(dir / "OUT"), std::string("a\r\n\n\x1a" "b", 6));
}

TEST(WindowsFiles, AClosedPipeIsAReaderGoneAway) {
  HANDLE reading = nullptr;
  HANDLE writing = nullptr;
  ASSERT_TRUE(CreatePipe(&reading, &writing, nullptr, 0));
  CloseHandle(reading);
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(writing), 0);
  ASSERT_GE(fd, 0);
  const unsigned char bytes[] = "nobody reads this";
  const int error = write_file_bytes(fd, bytes, sizeof bytes);
  EXPECT_TRUE(reader_went_away(error)) << error;
  close_file(fd);
}

TEST(WindowsFiles, APipeWhoseReaderDisconnectedIsAReaderGoneAway) {
  const wchar_t* name = L"\\\\.\\pipe\\rowcap-disconnected";
  const HANDLE server = CreateNamedPipeW(name, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 4096,
                                         4096, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  const HANDLE client =
      CreateFileW(name, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(client, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(DisconnectNamedPipe(server));
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(server), 0);
  ASSERT_GE(fd, 0);
  const unsigned char bytes[] = "nobody reads this";
  const int error = write_file_bytes(fd, bytes, sizeof bytes);
  EXPECT_TRUE(reader_went_away(error)) << error;
  close_file(fd);
  CloseHandle(client);
}

TEST(WindowsFiles, DevicesAreNeitherReadNorWritten) {
  test::scratch_dir dir;
  for (const char* device : {"NUL", "nul", "NUL.TXT", "CON", "AUX", "COM1", "LPT1", "PRN"}) {
    file_identity identity;
    refusal why = refusal::none;
    int fd = -1;
    EXPECT_EQ(open_input_file(device, fd, identity, why), ENODEV) << device;
    EXPECT_EQ(why, refusal::device) << device;
    EXPECT_EQ(open_output_file(device, {}, {}, fd, why), ENODEV) << device;
    EXPECT_EQ(why, refusal::device) << device;
    EXPECT_EQ(fd, -1) << device;
  }
  // In any folder, by its name, whether the folder exists or not.
  file_identity identity;
  refusal why = refusal::none;
  int fd = -1;
  EXPECT_EQ(open_input_file((dir / "NUL").c_str(), fd, identity, why), ENODEV);
  EXPECT_EQ(open_output_file((dir / "no/such/NUL").c_str(), {}, {}, fd, why), ENODEV);
  EXPECT_EQ(fd, -1);
}

TEST(WindowsFiles, AnOutputNameWithAColonIsRefusedBeforeAnythingIsMade) {
  test::scratch_dir dir;
  refusal why = refusal::none;
  int fd = -1;
  EXPECT_EQ(open_output_file((dir / "1Z:A.TXT").c_str(), {}, {}, fd, why), EINVAL);
  EXPECT_EQ(why, refusal::stream_name);
  EXPECT_FALSE(test::read_file(dir / "1Z").has_value());
}

TEST(WindowsFiles, TheConsoleTableShowsCp866AsUtf8) {
  const terminal_charset* table = utf8_charset();
  ASSERT_NE(table, nullptr);
  const std::string expected = "Ая";
  const std::string cp866 = test::cp866(expected);
  std::string shown;
  for (const char c : cp866) {
    const auto byte = static_cast<unsigned char>(c);
    shown.append(table->bytes[byte], table->size[byte]);
  }
  EXPECT_EQ(shown, expected);
}

}  // namespace
