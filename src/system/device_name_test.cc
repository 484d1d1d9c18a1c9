#include "system/device_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DeviceName, WindowsDeviceNamesAreKnownInEveryForm) {
  struct name_case {
    const char* name;
    bool device;
  };
  const name_case cases[] = {
      // The devices, in any case.
      {"CON", true}, {"con", true}, {"PRN", true}, {"AUX", true}, {"NUL", true}, {"nUl", true},
      {"CONIN$", true}, {"conout$", true},
      {"COM0", true}, {"COM1", true}, {"COM9", true}, {"LPT0", true}, {"lpt9", true},
      {"COM\u00B9", true}, {"LPT\u00B2", true}, {"com\u00B3", true},
      // With an extension, dots and blanks behind the name or its stem.
      {"NUL.TXT", true}, {"CON.a.b", true}, {"AUX.", true}, {"PRN...", true}, {"NUL ", true},
      {"NUL . ", true}, {"COM1 .DOC", true}, {"CONIN$.TXT", true}, {"LPT1:", true},
      // In a folder, existing or not, or behind a drive.
      {"sub\\AUX.DOC", true}, {"no\\such\\folder\\CON", true}, {"a/b/COM2.TXT", true},
      {"C:NUL", true}, {"C:\\DOCS\\PRN.TXT", true},
      // Files whose names only look like them.
      {"CONS", false}, {"NULL", false}, {"COM10", false}, {"COM", false}, {"LPT", false},
      {"COMA", false}, {"COM\u00B4", false}, {"COM\u00B9\u00B9", false}, {" CON", false},
      {"1CON", false}, {"XCON.TXT", false}, {"CON$", false}, {"CONIN", false},
      {"NUL\\A.TXT", false}, {"A.CON", false}, {"", false}, {"C:", false}, {"sub\\", false},
      {"A.TXT", false},
  };
  for (const name_case& c : cases) {
    EXPECT_EQ(is_windows_device_name(c.name), c.device) << '"' << c.name << '"';
  }
}

}  // namespace
