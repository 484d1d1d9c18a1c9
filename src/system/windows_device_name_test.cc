#include "system/windows_device_name.h"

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

TEST(DeviceName, NamesInTheNamespaceOfDevicesAreKnownInEveryForm) {
  struct name_case {
    const char* name;
    bool device;
  };
  const name_case cases[] = {
      // Behind \\.\ everything is a device: disks, volumes, pipes, ports,
      // the root of all names, and a drive's files too.
      {R"(\\.\PhysicalDrive0)", true}, {R"(\\.\C:)", true}, {R"(\\.\C:\A.TXT)", true},
      {R"(\\.\pipe\x)", true}, {R"(\\.\COM10)", true}, {R"(\\.\GLOBALROOT\Device\Null)", true},
      {R"(\\.\)", true}, {R"(\\.)", true}, {R"(\\.\HarddiskVolume1\A.TXT)", true},
      // Either separator, in any case.
      {"//./PhysicalDrive0", true}, {R"(\/.\COM10)", true}, {R"(/\./pipe/x)", true},
      {R"(\\./globalroot/device/null)", true}, {R"(\\.\physicaldrive0)", true},
      // Behind \\?\ and \??\: GLOBALROOT, also behind Global, and the other
      // devices, a drive's volume with no file named behind it included.
      {R"(\\?\GLOBALROOT\Device\HarddiskVolume1\A.TXT)", true},
      {R"(\\?\globalroot\device\null)", true}, {"//?/GlobalRoot/Device/Null", true},
      {R"(\\?\GLOBALROOT)", true}, {R"(\\?\Global\GLOBALROOT\Device\Null)", true},
      {R"(\\?\Global\Global\PhysicalDrive0)", true}, {R"(\\?\Global)", true},
      {R"(\\?\PhysicalDrive0)", true}, {R"(\\?\pipe\x)", true}, {R"(\\?\COM10)", true},
      {R"(\\?\C:)", true}, {R"(\\?\)", true}, {R"(\\?)", true},
      {R"(\\?\Volume{0b1e2d3c-0000-0000-0000-100000000000})", true},
      {R"(\\?\UNC\server\share)", true}, {R"(\??\PhysicalDrive0)", true},
      {R"(\??\GLOBALROOT\Device\Null)", true},
      // A part of dots could climb from a drive to the devices, and an empty
      // part could be dropped, where the name is tidied first.
      {"//?/C:/../PhysicalDrive0", true}, {R"(\\?\C:\.\A.TXT)", true},
      {R"(\\?\UNC\..\..\pipe\x)", true}, {R"(\\?\C:\\A.TXT)", true},
      {R"(\\?\\PhysicalDrive0)", true},
      {R"(\\?\C:\DOCS\.. \A.TXT)", true},
      // Files named through \\?\ or \??\: on a drive, a share or a volume.
      {R"(\\?\C:\A.TXT)", false}, {R"(\\?\c:\docs\a.txt)", false}, {"//?/C:/A.TXT", false},
      {R"(\\?\C:\DOCS\)", false}, {R"(\\?\C:\)", false}, {"//?/c:/", false},
      {R"(\\?\Global\C:\A.TXT)", false},
      {R"(\\?\UNC\server\share\A.TXT)", false}, {R"(\\?\unc\server\share\docs\A.TXT)", false},
      {R"(\\?\Volume{0b1e2d3c-0000-0000-0000-100000000000}\A.TXT)", false},
      {R"(\??\C:\A.TXT)", false},
      // Names that only look like them: shares, folders and files.
      {R"(\\server\share\A.TXT)", false}, {R"(\\.server\share\A.TXT)", false},
      {R"(\\..\A.TXT)", false}, {R"(.\PhysicalDrive0)", false}, {R"(\.\PhysicalDrive0)", false},
      {R"(C:\\.\PhysicalDrive0)", false}, {R"(1\\.\PhysicalDrive0)", false},
      {R"(1\\?\GLOBALROOT\Device\Null)", false}, {"?" "?/GLOBALROOT", false},
      {R"(\?\GLOBALROOT)", false}, {"GLOBALROOT", false}, {"A.TXT", false}, {"", false},
  };
  for (const name_case& c : cases) {
    EXPECT_EQ(in_windows_device_namespace(c.name), c.device) << '"' << c.name << '"';
  }
}

}  // namespace
