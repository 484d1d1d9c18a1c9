// The system calls of the streams on Windows. Descriptors are the C
// runtime's, in binary mode, over handles that are opened here; names
// arrive in UTF-8 and are opened as UTF-16, so that every name opens. An
// error that a test injects is a Windows error code, set as the call's
// last error, so that it takes the way of the system's own.
#include "system/system.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <cstdlib>
#include <string>
#include <string_view>

#include "system/windows_command_line.h"
#include "system/windows_device_name.h"
#include "system/seam_faults.h"
#include "system/system_windows.h"
#include "system/utf8_tail.h"

namespace {

// Returns `text`, UTF-8, as UTF-16; nothing for invalid UTF-8.
std::wstring wide(const char* text) {
  const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
  if (size <= 0) return {};
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, out.data(), size);
  out.resize(static_cast<std::size_t>(size - 1));
  return out;
}

// A Windows error code and the errno whose text says what happened.
struct error_cause {
  DWORD code;
  int error;
};

// The errors that the calls on files and consoles give, each with the
// errno that tells it; any other is an error of the device (EIO). A
// system without memory or other resources for a call is told as
// EAGAIN, since ENOMEM is the program's own want of memory.
constexpr error_cause error_causes[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},
    {ERROR_PATH_NOT_FOUND, ENOENT},
    {ERROR_INVALID_NAME, ENOENT},
    {ERROR_BAD_PATHNAME, ENOENT},
    {ERROR_INVALID_DRIVE, ENOENT},
    {ERROR_BAD_NETPATH, ENOENT},
    {ERROR_BAD_NET_NAME, ENOENT},
    {ERROR_DELETE_PENDING, ENOENT},
    {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
    {ERROR_BUFFER_OVERFLOW, ENAMETOOLONG},
    {ERROR_DIRECTORY, ENOTDIR},
    {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_SHARING_VIOLATION, EACCES},
    {ERROR_LOCK_VIOLATION, EACCES},
    {ERROR_INVALID_ACCESS, EACCES},
    {ERROR_NETWORK_ACCESS_DENIED, EACCES},
    {ERROR_CANT_ACCESS_FILE, EACCES},
    {ERROR_PRIVILEGE_NOT_HELD, EPERM},
    {ERROR_WRITE_PROTECT, EROFS},
    {ERROR_FILE_EXISTS, EEXIST},
    {ERROR_ALREADY_EXISTS, EEXIST},
    {ERROR_BROKEN_PIPE, EPIPE},
    {ERROR_NO_DATA, EPIPE},
    {ERROR_PIPE_NOT_CONNECTED, EPIPE},
    {ERROR_DISK_FULL, ENOSPC},
    {ERROR_HANDLE_DISK_FULL, ENOSPC},
    {ERROR_NOT_ENOUGH_QUOTA, ENOSPC},
    {ERROR_FILE_TOO_LARGE, EFBIG},
    {ERROR_TOO_MANY_OPEN_FILES, EMFILE},
    {ERROR_INVALID_HANDLE, EBADF},
    {ERROR_INVALID_PARAMETER, EINVAL},
    {ERROR_INVALID_FUNCTION, ENOSYS},
    {ERROR_NOT_SUPPORTED, ENOSYS},
    {ERROR_CALL_NOT_IMPLEMENTED, ENOSYS},
    {ERROR_BAD_DEV_TYPE, ENODEV},
    {ERROR_BAD_UNIT, ENODEV},
    {ERROR_DEV_NOT_EXIST, ENODEV},
    {ERROR_DEVICE_NOT_CONNECTED, ENXIO},
    {ERROR_NOT_READY, EAGAIN},
    {ERROR_NETWORK_BUSY, EAGAIN},
    {ERROR_NOT_ENOUGH_MEMORY, EAGAIN},
    {ERROR_OUTOFMEMORY, EAGAIN},
    {ERROR_NO_SYSTEM_RESOURCES, EAGAIN},
    {ERROR_NONPAGED_SYSTEM_RESOURCES, EAGAIN},
    {ERROR_PAGED_SYSTEM_RESOURCES, EAGAIN},
    {ERROR_WORKING_SET_QUOTA, EAGAIN},
    {ERROR_OPERATION_ABORTED, EINTR},
};

// Returns the errno that comes closest to the system's last error.
int last_error() {
  const DWORD code = GetLastError();
  for (const error_cause& cause : error_causes) {
    if (cause.code == code) return cause.error;
  }
  return EIO;
}

// Returns true when a test wants this use of `call` to fail: its error is
// then the last error, as the system would have set it.
bool fails_by_test(seam_call call) {
  const int injected = injected_failure(call);
  if (injected == 0) return false;
  SetLastError(static_cast<DWORD>(injected));
  return true;
}

// Returns the identity of the open file `handle`, known for files on disk.
// The 128-bit file id comes first, the older 64-bit index second: some
// handles answer only one of them. A handle that wine gives for a file
// that a Unix shell opened answers the file id but not the volume, whose
// serial then reads 0 and is not compared.
file_identity identity_of(HANDLE handle) {
  file_identity identity;
  if (GetFileType(handle) != FILE_TYPE_DISK) return identity;
  FILE_ID_INFO id{};
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) {
    identity.known = true;
    identity.device = id.VolumeSerialNumber;
    identity.device_known = id.VolumeSerialNumber != 0;
    std::memcpy(&identity.index, id.FileId.Identifier, 8);
    std::memcpy(&identity.index_high, id.FileId.Identifier + 8, 8);
  } else if (GetFileInformationByHandle(handle, &info)) {
    identity.known = true;
    identity.device = info.dwVolumeSerialNumber;
    identity.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  } else {
    return identity;
  }
  FILE_STANDARD_INFO standard{};
  identity.regular =
      GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard)
          ? standard.Directory == FALSE
          : (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  return identity;
}

// Returns true when `name` holds a colon that is no drive's (a letter and
// a colon at the start): such a name writes a hidden stream of another
// file, as the output 1Z:A.TXT of the input Z:A.TXT would write the
// stream A.TXT of a file 1Z.
bool names_a_stream(const char* name) {
  const char* colon = std::strchr(name, ':');
  if (colon == name + 1 && std::isalpha(static_cast<unsigned char>(name[0]))) {
    colon = std::strchr(colon + 1, ':');
  }
  return colon != nullptr;
}

// Returns true, with `error` and `why` set, when `name` is refused by its
// letters alone, before anything is opened: a device's name, or a name
// in the system's namespace of devices (\\.\PhysicalDrive0, \\.\pipe\x,
// \\?\GLOBALROOT\...), which the open itself could wait on, or change the
// state of a port by, or read a disk through; or a name that is not valid
// Unicode, which opens no file of that name.
// `path` is the name in UTF-16, empty where it is not valid UTF-8.
bool refused_by_name(const char* name, const std::wstring& path, int& error, refusal& why) {
  if (is_windows_device_name(name) || in_windows_device_namespace(name)) {
    error = ENODEV;
    why = refusal::device;
    return true;
  }
  if (*name != '\0' && path.empty()) {
    error = EILSEQ;
    why = refusal::not_unicode;
    return true;
  }
  return false;
}

// Returns true when `handle` is a file on a disk, not a device (NUL, CON,
// AUX, PRN, COM1, LPT1 and the like, in any folder and with any
// extension) or a pipe.
bool is_disk_file(HANDLE handle) { return GetFileType(handle) == FILE_TYPE_DISK; }

// Returns a C runtime descriptor that owns `handle`, or -1 (the handle
// then closed) with `error` set.
int descriptor_of(HANDLE handle, int flags, int& error) {
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    error = EMFILE;
  }
  return fd;
}

// Returns the handle under the descriptor `fd`.
HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// Returns true when `handle` is a console that a person reads.
bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// Returns 0 when the UTF-8 `bytes` were shown on the console `handle`,
// or the error: a console takes UTF-16, whatever its own code page. The
// first bytes of a character cut off at their end wait in `device` for
// its next write.
int show_on_console(console_device& device, HANDLE handle, const unsigned char* bytes,
                    std::size_t size) {
  std::string text(reinterpret_cast<const char*>(device.carried), device.carried_size);
  text.append(reinterpret_cast<const char*>(bytes), size);
  const auto* all = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t whole = whole_utf8_prefix(all, text.size());
  device.carried_size = text.size() - whole;
  std::memcpy(device.carried, all + whole, device.carried_size);
  if (whole == 0) return 0;
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(whole), nullptr, 0);
  std::wstring shown(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(whole), shown.data(), length);
  const wchar_t* from = shown.data();
  DWORD left = static_cast<DWORD>(shown.size());
  while (left > 0) {
    DWORD done = 0;
    if (!WriteConsoleW(handle, from, left, &done, nullptr) || done == 0) return last_error();
    from += done;
    left -= done;
  }
  return 0;
}

}  // namespace

const terminal_charset* utf8_charset() {
  static const terminal_charset table = [] {
    terminal_charset made;
    for (int c = 0; c < 256; ++c) {
      const char in = static_cast<char>(c);
      wchar_t letter = 0;
      const bool known = MultiByteToWideChar(866, MB_ERR_INVALID_CHARS, &in, 1, &letter, 1) == 1;
      const int size = known ? WideCharToMultiByte(CP_UTF8, 0, &letter, 1, made.bytes[c],
                                                   sizeof made.bytes[c], nullptr, nullptr)
                             : 0;
      if (size > 0) {
        made.size[c] = static_cast<unsigned char>(size);
      } else {
        made.bytes[c][0] = '?';
        made.size[c] = 1;
      }
    }
    return made;
  }();
  return &table;
}

namespace {

// Returns the UTF-16 letter of each CP866 byte from 128 up, as the
// system's code page 866 gives them; 0 where it gives none.
const wchar_t* cp866_upper_half() {
  static const auto table = [] {
    struct letters {
      wchar_t of[128] = {};
    } made;
    for (int c = 128; c < 256; ++c) {
      const char in = static_cast<char>(c);
      wchar_t letter = 0;
      if (MultiByteToWideChar(866, MB_ERR_INVALID_CHARS, &in, 1, &letter, 1) == 1) {
        made.of[c - 128] = letter;
      }
    }
    return made;
  }();
  return table.of;
}

// Returns the code point of the first character of `name`, UTF-8 with
// surrogates encoded alone allowed, and takes it off; U+FFFD for a byte
// that begins none.
char32_t take_code_point(std::string_view& name) {
  const auto byte = [&name](std::size_t i) { return static_cast<unsigned char>(name[i]); };
  const unsigned lead = byte(0);
  std::size_t size = 0;  // none for a byte that begins no character
  char32_t code = lead;
  if (lead < 0x80) {
    size = 1;
  } else if (lead >= 0xC2 && lead < 0xE0) {
    size = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    size = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead < 0xF5) {
    size = 4;
    code = lead & 0x07;
  }
  bool whole = size != 0 && size <= name.size();
  for (std::size_t i = 1; whole && i < size; ++i) {
    whole = (byte(i) & 0xC0) == 0x80;
    code = (code << 6) | (byte(i) & 0x3F);
  }
  // An overlong form or a code point past U+10FFFF is no character.
  const char32_t least = size == 3 ? 0x800 : size == 4 ? 0x10000 : 0;
  if (code < least || code > 0x10FFFF) whole = false;
  if (!whole) {
    name.remove_prefix(1);
    return 0xFFFD;
  }
  name.remove_prefix(size);
  return code;
}

}  // namespace

std::size_t cp866_name_form(std::string_view& name, char* out) {
  const char32_t code = take_code_point(name);
  if (code < 0x80) {
    out[0] = static_cast<char>(code);
    return 1;
  }
  const wchar_t* upper = cp866_upper_half();
  for (int i = 0; i < 128; ++i) {
    if (upper[i] != 0 && static_cast<char32_t>(upper[i]) == code) {
      out[0] = static_cast<char>(128 + i);
      return 1;
    }
  }
  static constexpr char hex[] = "0123456789ABCDEF";
  std::size_t size = 0;
  out[size++] = '<';
  out[size++] = 'U';
  out[size++] = '+';
  int digits = code > 0xFFFF ? (code > 0xFFFFF ? 6 : 5) : 4;
  while (digits-- > 0) out[size++] = hex[(code >> (4 * digits)) & 0xF];
  out[size++] = '>';
  return size;
}

int open_input_file(const char* name, int& fd, file_identity& identity, refusal& why) {
  fd = -1;
  identity = file_identity{};
  why = refusal::none;
  const std::wstring path = wide(name);
  int error = 0;
  if (refused_by_name(name, path, error, why)) return error;
  if (path.empty()) return ENOENT;
  const DWORD attributes =
      fails_by_test(seam_call::open_input) ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return last_error();
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    why = refusal::directory;
    return EISDIR;
  }
  const HANDLE handle =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return last_error();
  if (!is_disk_file(handle)) {
    // A device would be read from, or waited on, as if it were a file.
    CloseHandle(handle);
    why = refusal::device;
    return ENODEV;
  }
  identity = identity_of(handle);
  fd = descriptor_of(handle, _O_RDONLY, error);
  return error;
}

int open_output_file(const char* name, const file_identity& input, const file_identity& console,
                     int& fd, refusal& why) {
  fd = -1;
  why = refusal::none;
  const std::wstring path = wide(name);
  int error = 0;
  if (refused_by_name(name, path, error, why)) return error;
  if (names_a_stream(name)) {
    why = refusal::stream_name;
    return EINVAL;
  }
  if (path.empty()) return ENOENT;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    // The DOS read-only attribute, which the program has always honoured;
    // checked here, since an administrator may open such a file anyway.
    why = refusal::read_only;
    return EACCES;
  }
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  // Opened without truncation, so that a name for a guarded file is
  // refused before a byte of it is lost.
  const HANDLE handle =
      fails_by_test(seam_call::open_output)
          ? INVALID_HANDLE_VALUE
          : CreateFileW(path.c_str(), GENERIC_WRITE, share, nullptr, OPEN_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return last_error();
  const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  if (!is_disk_file(handle)) {
    CloseHandle(handle);
    why = refusal::device;
    return ENODEV;
  }
  // A refusal from here on closes the file, and removes it where this call
  // created it: an empty file is no output to leave behind.
  const auto refuse = [&](int code, refusal reason) {
    CloseHandle(handle);
    if (!existed) DeleteFileW(path.c_str());
    why = reason;
    return code;
  };
  if (fails_by_test(seam_call::output_checks)) return refuse(last_error(), refusal::none);
  const file_identity identity = identity_of(handle);
  if (same_file(identity, input)) return refuse(EEXIST, refusal::input_file);
  if (same_file(identity, console)) return refuse(EEXIST, refusal::console_file);
  if (existed && identity.regular && !SetEndOfFile(handle)) return refuse(last_error(), refusal::none);
  const int opened = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (opened < 0) return refuse(EMFILE, refusal::none);
  fd = opened;
  return 0;
}

file_identity identity_of_descriptor(int fd) {
  const file_identity identity = identity_of(handle_of(fd));
  return identity.regular ? identity : file_identity{};
}

int read_file_bytes(int fd, unsigned char* into, std::size_t size, std::size_t& got) {
  got = 0;
  DWORD done = 0;
  if (int answered = 0; injected_read(fd, into, size, got, answered)) return answered;
  if (!fails_by_test(seam_call::read) &&
      ReadFile(handle_of(fd), into, static_cast<DWORD>(size), &done, nullptr)) {
    got = done;
    return 0;
  }
  // The writing end of a pipe closed: the end of the data.
  if (GetLastError() == ERROR_BROKEN_PIPE) return 0;
  return last_error();
}

namespace {

// Writes all `size` bytes to `fd`, as write_file_bytes does, without
// asking the fault hook: each caller has asked it for its own call.
int write_all(int fd, const unsigned char* from, std::size_t size) {
  const HANDLE handle = handle_of(fd);
  if (handle == INVALID_HANDLE_VALUE) return EBADF;
  while (size > 0) {
    DWORD done = 0;
    const DWORD part = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    if (!WriteFile(handle, from, part, &done, nullptr)) return last_error();
    if (done == 0) return EIO;
    from += done;
    size -= done;
  }
  return 0;
}

}  // namespace

int write_file_bytes(int fd, const unsigned char* from, std::size_t size) {
  if (handle_of(fd) == INVALID_HANDLE_VALUE) return EBADF;
  if (fails_by_test(seam_call::write)) return last_error();
  return write_all(fd, from, size);
}

// A pipe's reader is never read ahead here, and its size is fixed when
// the pipe is made, by the program that made it.
int wait_for_bytes(int, int) { return 0; }
void widen_pipe(int, std::size_t) {}

int close_file(int fd) {
  if (fails_by_test(seam_call::close)) {
    const int error = last_error();
    _close(fd);  // the descriptor is given up all the same
    return error;
  }
  return _close(fd) == 0 ? 0 : errno;
}

console_device console_device_on(int fd, bool shows_texts) {
  console_device device;
  device.fd = fd;
  const HANDLE handle = handle_of(fd);
  device.terminal = is_console(handle);
  const file_identity identity = identity_of(handle);
  if (identity.regular) device.identity = identity;
  // Console text is turned into UTF-8 by the printer and into UTF-16 when
  // it is written.
  if (device.terminal && shows_texts) device.charset = utf8_charset();
  // A file or a pipe holds CP866 text, and names in it are CP866 too.
  if (!device.terminal) device.names = cp866_name_form;
  return device;
}

int write_console(console_device& device, const unsigned char* bytes, std::size_t size) {
  if (fails_by_test(seam_call::console_write)) return last_error();
  const HANDLE handle = handle_of(device.fd);
  if (device.terminal && is_console(handle)) return show_on_console(device, handle, bytes, size);
  return write_all(device.fd, bytes, size);
}

const char* error_line_end() { return "\n"; }  // the console shows a line feed as a new line

bool slash_question_asks_for_help() { return true; }  // as cmd's own commands do

bool reader_went_away(int error) { return error == EPIPE; }

int usable_processors() {
  // The processors of the process's own group that its affinity allows;
  // the machine's count where the mask cannot be had.
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0 && process != 0) {
    int count = 0;
    for (; process != 0; process &= process - 1) ++count;
    return count;
  }
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? static_cast<int>(info.dwNumberOfProcessors) : 1;
}

const char* error_text(int error) { return std::strerror(error); }

namespace {

// Writes `line`, UTF-16, into `out` as UTF-8 ended by a NUL, and returns
// its size without the NUL; `out` holds 3 bytes for each code unit and
// one more. An unpaired surrogate, which no UTF-8 holds, keeps its own
// three bytes (ED A0 80 to ED BF BF), so that the name it stands in is
// refused rather than read as another one.
std::size_t utf8_of(const wchar_t* line, char* out) {
  char* const start = out;
  const auto put = [&out](unsigned value) { *out++ = static_cast<char>(value); };
  for (; *line != L'\0'; ++line) {
    unsigned c = static_cast<unsigned>(*line) & 0xFFFF;
    const unsigned next = static_cast<unsigned>(line[1]) & 0xFFFF;
    if (c >= 0xD800 && c <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
      ++line;
    }
    if (c < 0x80) {
      put(c);
    } else if (c < 0x800) {
      put(0xC0 | (c >> 6));
      put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      put(0xE0 | (c >> 12));
      put(0x80 | ((c >> 6) & 0x3F));
      put(0x80 | (c & 0x3F));
    } else {
      put(0xF0 | (c >> 18));
      put(0x80 | ((c >> 12) & 0x3F));
      put(0x80 | ((c >> 6) & 0x3F));
      put(0x80 | (c & 0x3F));
    }
  }
  *out = '\0';
  return static_cast<std::size_t>(out - start);
}

// The standard descriptors that were closed as the process started, a
// bit each.
unsigned closed_standard_descriptors = 0;

// Gives the descriptor `fd` the null device, so that no file opened later
// takes its number and nothing written to it fails.
void give_null_device(int fd) {
  closed_standard_descriptors |= 1u << fd;
  const int null_device = _open("NUL", _O_RDWR | _O_BINARY);
  if (null_device >= 0 && null_device != fd) {
    _dup2(null_device, fd);
    _close(null_device);
  }
}

}  // namespace

int program_arguments(int& argc, char**& argv) {
  // The arguments as the system holds them, in UTF-16, made UTF-8 (the
  // narrow ones may have lost what their code page lacks) and split by
  // the C runtime's rules.
  const wchar_t* line = GetCommandLineW();
  if (line == nullptr) return 0;
  const std::size_t most = 3 * std::wcslen(line) + 1;
  auto* utf8 = static_cast<char*>(std::malloc(most));
  auto* text = static_cast<char*>(std::malloc(most));
  auto** starts = static_cast<char**>(std::malloc((most / 2 + 3) * sizeof(char*)));
  if (utf8 == nullptr || text == nullptr || starts == nullptr) return ENOMEM;
  const std::size_t length = utf8_of(line, utf8);
  argc = static_cast<int>(split_command_line(std::string_view(utf8, length), text, starts));
  std::free(utf8);
  argv = starts;
  return 0;
}

void prepare_process() {
  // A missing standard descriptor gets the null device, so that no file
  // opened later takes its number.
  for (int fd = 0; fd <= 2; ++fd) {
    // -1: no such descriptor; -2: one that no stream stands behind.
    if (const intptr_t handle = _get_osfhandle(fd); handle == -1 || handle == -2) give_null_device(fd);
  }
  // Standard output or error that a shell closed (`>&-` from a Unix
  // shell under wine) may come as a file's handle that no write takes.
  // Such a descriptor is no console, as a closed one is elsewhere: it
  // gets the null device too. A null write tells, and is tried only on a
  // file, where it writes nothing; a pipe's reader could take it for an
  // end.
  for (int fd = 1; fd <= 2; ++fd) {
    const HANDLE handle = handle_of(fd);
    DWORD done = 0;
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK ||
        WriteFile(handle, "", 0, &done, nullptr) || GetLastError() != ERROR_INVALID_HANDLE) {
      continue;
    }
    give_null_device(fd);
  }
  // Every byte written goes out as it is: the runtime's text mode would
  // turn each CR LF into CR CR LF.
  _setmode(0, _O_BINARY);
  _setmode(1, _O_BINARY);
  _setmode(2, _O_BINARY);
}

bool closed_at_start(int fd) {
  return fd >= 0 && fd <= 2 && (closed_standard_descriptors >> fd & 1u) != 0;
}
