#include "textio/console.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "memory_streams.h"
#include "textio/console_devices.h"

namespace {

// What a line handed on: each hand-over's bytes.
std::vector<std::string> hand_overs_of(void (*put)(console_line&)) {
  std::vector<std::string> handed;
  console_line line{.hand_on = [](void* to, std::string_view bytes) {
                      static_cast<std::vector<std::string>*>(to)->emplace_back(bytes);
                    },
                    .to = &handed};
  put(line);
  hand_on_line(line);
  return handed;
}

// A form of names for a file where names are held in other bytes: each
// character in angle brackets, but a line feed as it is.
std::size_t bracketed_name_form(std::string_view& name, char* out) {
  const char c = name.front();
  name.remove_prefix(1);
  if (c == '\n') {
    out[0] = '\n';
    return 1;
  }
  out[0] = '<';
  out[1] = c;
  out[2] = '>';
  return 3;
}

// Returns how `device` shows `name`, in text mode or not.
std::string shown_name(const console_device& device, std::string_view name, bool text_mode) {
  std::string shown;
  console_line line{.hand_on = [](void* to, std::string_view bytes) {
                      static_cast<std::string*>(to)->append(bytes);
                    },
                    .to = &shown};
  put_name(line, device, name, text_mode);
  hand_on_line(line);
  return shown;
}

// The report (text mode) and standard error (not) show a name through one
// render: carets on a terminal, the system's name form in a file or a
// pipe, and a line feed that stays one as CR LF only in the report.
TEST(Console, ShowsANameAlikeOnStandardOutputAndStandardError) {
  struct name_case {
    const char* name;
    bool terminal;
    name_form names;
    bool text_mode;
    std::string_view name_bytes;
    std::string_view shown;
  };
  const std::string_view raw("a\nb\x1b\x7f\xd0\xaf\0z", 9);
  for (const name_case& c : {
           name_case{"a file, the report", false, nullptr, true, raw,
                     std::string_view("a\r\nb\x1b\x7f\xd0\xaf\0z", 10)},
           name_case{"a file, standard error", false, nullptr, false, raw, raw},
           name_case{"a terminal, the report", true, nullptr, true, raw, "a^Jb^[^?\xd0\xaf^@z"},
           name_case{"a terminal, standard error", true, nullptr, false, raw,
                     "a^Jb^[^?\xd0\xaf^@z"},
           name_case{"names in a form, the report", false, bracketed_name_form, true, "ab\n\x1b",
                     "<a><b>\r\n<\x1b>"},
           name_case{"names in a form, standard error", false, bracketed_name_form, false,
                     "ab\n\x1b", "<a><b>\n<\x1b>"},
       }) {
    console_device device;
    device.terminal = c.terminal;
    device.names = c.names;
    EXPECT_EQ(shown_name(device, c.name_bytes, c.text_mode), c.shown) << c.name;
  }
}

// A line is handed on once when it fits, and in full parts, nothing lost
// or doubled, when it is longer than the line holds.
TEST(Console, HandsALineOnOnceAndALongOneInFullParts) {
  const std::vector<std::string> short_line = hand_overs_of([](console_line& line) {
    put_line_bytes(line, "rowcap: ");
    put_line_bytes(line, "name");
    put_line_bytes(line, "\n");
  });
  ASSERT_EQ(short_line.size(), 1u);
  EXPECT_EQ(short_line[0], "rowcap: name\n");

  constexpr std::size_t holds = sizeof(console_line{}.bytes);
  const std::vector<std::string> long_line = hand_overs_of([](console_line& line) {
    put_line_bytes(line, std::string(holds - 1, 'a'));
    put_line_bytes(line, "bc");  // straddles the edge
    put_line_bytes(line, std::string(2 * holds, 'd'));
  });
  std::string all;
  for (const std::string& part : long_line) all += part;
  EXPECT_EQ(all, std::string(holds - 1, 'a') + "bc" + std::string(2 * holds, 'd'));
  ASSERT_EQ(long_line.size(), 4u);
  for (std::size_t i = 0; i + 1 < long_line.size(); ++i) EXPECT_EQ(long_line[i].size(), holds) << i;
}

// A console in memory is no terminal and no file, and has standard error
// beside it, on its own descriptor.
TEST(Console, InMemoryIsNoTerminalWithStandardErrorBeside) {
  std::string sink;
  byte_sink to{[](void* context, const unsigned char* bytes, std::size_t size) {
                 static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(bytes),
                                                            size);
                 return 0;
               },
               &sink};
  console_stream console = test::console_writing_to(writer_to(to, 16));
  ASSERT_NE(console.devices, nullptr);
  EXPECT_FALSE(console.shown_at_once);
  EXPECT_FALSE(console.devices->report.identity.known);
  EXPECT_EQ(console.devices->error.fd, standard_error);
}

}  // namespace
