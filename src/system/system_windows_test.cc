// The Windows system calls of the streams: what Windows has that POSIX
// systems do not, and what its C runtime would get wrong by default.
#include "system/system.h"
#include "system/system_windows.h"

#include <windows.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "fault_plan.h"
#include "stream_test_support.h"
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
  ASSERT_TRUE(open_test_reader(reader, name));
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

TEST(WindowsFiles, NamesInTheNamespaceOfDevicesAreRefusedBeforeAnyOpen) {
  test::scratch_dir dir;
  test::write_file(dir / "A.TXT", "x\r\n");
  // The scratch file itself, by its full name with its drive, as the
  // namespace of devices reaches it.
  std::string file = dir / "A.TXT";
  for (char& c : file) {
    if (c == '/') c = '\\';
  }
  ASSERT_EQ(file.substr(1, 2), ":\\") << file;
  const std::string cases[] = {
      R"(\\.\PhysicalDrive0)", R"(\\.\C:)", R"(\\.\pipe\x)", R"(\\.\COM10)", R"(\\.\Z:)",
      R"(\\.\GLOBALROOT\Device\Null)", R"(\\?\GLOBALROOT\Device\Null)", "//./nul",
      R"(\/.\physicaldrive0)", R"(\\?\globalroot\??\)" + file, R"(\\.\)" + file,
      "//./" + file, R"(\\?\PhysicalDrive0)", R"(\??\GLOBALROOT\Device\Null)",
      R"(\\?\Z:\..\PhysicalDrive0)"};
  for (const std::string& name : cases) {
    // A failure planned for the first look at a name would show in the
    // errno had anything been opened.
    test::planned_failure failing(seam_call::open_input, 1, ERROR_GEN_FAILURE);
    file_identity identity;
    refusal why = refusal::none;
    int fd = -1;
    EXPECT_EQ(open_input_file(name.c_str(), fd, identity, why), ENODEV) << name;
    EXPECT_EQ(why, refusal::device) << name;
    EXPECT_EQ(fd, -1) << name;
    EXPECT_EQ(test::uses_of(seam_call::open_input), 0u) << name;
    why = refusal::none;
    EXPECT_EQ(open_output_file(name.c_str(), {}, {}, fd, why), ENODEV) << name;
    EXPECT_EQ(why, refusal::device) << name;
    EXPECT_EQ(fd, -1) << name;
    EXPECT_EQ(test::uses_of(seam_call::open_output), 0u) << name;
  }
  EXPECT_EQ(test::read_file(dir / "A.TXT"), "x\r\n");
  // A file on a drive, named through \\?\, is still a file.
  text_reader reader;
  ASSERT_TRUE(open_test_reader(reader, R"(\\?\)" + file));
  EXPECT_EQ(read_byte(reader), 'x');
  close_reader(reader);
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

TEST(WindowsConsole, ANameInAFileOrAPipeIsCp866AndOtherCharactersTheirCodePoints) {
  struct name_case {
    std::string name;      // as the program holds it, UTF-8
    std::string expected;  // as a report in a file or a pipe shows it
  };
  const name_case cases[] = {
      {"ТЕКСТ.TXT", "\x92\x85\x8A\x91\x92.TXT"},
      {"привет", "\xAF\xE0\xA8\xA2\xA5\xE2"},
      // The letters and signs of CP866's upper half beside the Russian ones.
      {"Ёё№°√■¤·∙\u00A0", "\xF0\xF1\xFC\xF8\xFB\xFE\xFD\xFA\xF9\xFF"},
      {"ЄєЇїЎў", "\xF2\xF3\xF4\xF5\xF6\xF7"},
      {"░▒▓│┤╡╬█", "\xB0\xB1\xB2\xB3\xB4\xB5\xCE\xDB"},
      // ASCII, control bytes included, as it is.
      {"a\x01~\x7F.TXT", "a\x01~\x7F.TXT"},
      // What CP866 lacks: by its code point, in two, five and six digits
      // too, never by a look-alike (¹ is no 1, é no e, ☺ no byte 1).
      {"caf\u00E9", "caf<U+00E9>"},
      {"COM\u00B9", "COM<U+00B9>"},
      {"中文.txt", "<U+4E2D><U+6587>.txt"},
      {"\u263A\u20AC", "<U+263A><U+20AC>"},
      {"\xF0\x9F\x93\x84.TXT", "<U+1F4C4>.TXT"},
      {"\xF4\x8F\xBF\xBF", "<U+10FFFF>"},
      {"Ж\u0416\u0436ж", "\x86\x86\xA6\xA6"},
      // An unpaired surrogate, kept in its three bytes, and bytes that
      // begin no character.
      {"A\xED\xA0\x80.TXT", "A<U+D800>.TXT"},
      {"\xFF" "A", "<U+FFFD>A"},
      {"A\xD0", "A<U+FFFD>"},
      {"\xC0\xAF", "<U+FFFD><U+FFFD>"},
      {"\xE0\x80\xAF", "<U+FFFD><U+FFFD><U+FFFD>"},
  };
  for (const name_case& c : cases) {
    std::string_view rest = c.name;
    std::string shown;
    char form[most_name_form_bytes];
    while (!rest.empty()) shown.append(form, cp866_name_form(rest, form));
    EXPECT_EQ(shown, c.expected) << c.name;
  }
  // A console that is a file gets its names in this form.
  test::scratch_dir dir;
  refusal why = refusal::none;
  int fd = -1;
  ASSERT_EQ(open_output_file((dir / "LOG").c_str(), {}, {}, fd, why), 0);
  EXPECT_EQ(console_device_on(fd, true).names, &cp866_name_form);
  close_file(fd);
}

}  // namespace
