// The names that Windows gives its devices in every folder: a file name
// whose last part is one of them opens the device, not a file, and on a
// serial or printer port the open alone may wait or change the line.
#pragma once

#include <string_view>

// Returns true when the last part of the UTF-8 name `name` (behind its
// last / or \, or a drive's colon) is a Windows device name: CON, PRN,
// AUX, NUL, COM0 to COM9 and LPT0 to LPT9 (also with the digits ¹, ² and
// ³), CONIN$ or CONOUT$, in any case, with any extension, and with dots
// and blanks behind it or behind its stem.
bool is_windows_device_name(std::string_view name);

// Returns true when the UTF-8 name `name` lies in a namespace of devices
// rather than of files, where an open reaches a disk, a volume, a pipe or
// a port itself: every name behind \\.\ (or \\., the namespace alone),
// and every name behind \\?\ or \??\ but a file's on a drive (C:\A.TXT),
// a share (UNC\server\share\A.TXT) or a volume (Volume{GUID}\A.TXT), or
// a drive's root folder (C:\), with no part of dots alone and no empty
// one. GLOBALROOT, the root of
// all of the system's names, is such a device name, also behind the
// folder Global. The separators may be \ or / and the words in any case,
// as Windows takes them.
bool in_windows_device_namespace(std::string_view name);
