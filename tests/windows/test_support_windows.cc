// The helpers of the tests that differ between systems, for Windows.
#include <windows.h>

#include <gtest/gtest.h>

#include "test_support.h"
#include "system/system.h"

namespace test {

namespace {

// Returns `text`, UTF-8, as UTF-16.
std::wstring wide(std::string_view text) {
  // The first call only measures and the second fills. The length is given, so no terminating NUL
  // is counted. Empty text makes both calls return 0, which gives an empty string.
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

// Returns `text`, UTF-8, as UTF-16 exactly: three bytes that encode a
// surrogate (ED A0 80 to ED BF BF), which no valid UTF-8 holds, give that
// surrogate's code unit alone, so that a command line can hold one.
std::wstring exact_wide(std::string_view text) {
  std::wstring out;
  for (std::size_t at = 0; at < text.size();) {
    // Goes through unsigned char so that bytes from 0x80 up do not become negative numbers.
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]) & 0xFFu; };
    const unsigned lead = byte(at);
    const std::size_t size = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // A sequence cut short at the end of the text is dropped instead of being read past the end.
    if (at + size > text.size()) break;
    // Keeps the payload bits of the lead byte, to which each following byte adds six. ED A0 80
    // gives 0xD, then 0x360, then 0xD800: a lone surrogate, which goes out below as one unit.
    unsigned c = size == 1 ? lead : size == 2 ? lead & 0x1F : size == 3 ? lead & 0x0F : lead & 0x07;
    for (std::size_t i = 1; i < size; ++i) c = (c << 6) | (byte(at + i) & 0x3F);
    // Above U+FFFF a code point takes two units. For U+1F600 the rest is 0xF600; its upper bits,
    // 0x3D, give D83D and its lower ten, 0x200, give DE00.
    if (c >= 0x10000) {
      out += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<wchar_t>(c);
    }
    at += size;
  }
  return out;
}

// Returns `path` as Windows names it: a POSIX path of the machine that
// runs wine is on drive Z:.
std::wstring windows_path(const std::string& path) {
  // `/tmp/a` becomes `Z:\tmp\a`. A path that does not begin with a slash gets no drive and only
  // has its slashes turned.
  std::wstring out = wide(path.size() > 0 && path[0] == '/' ? "Z:" + path : path);
  for (wchar_t& c : out) {
    if (c == L'/') c = L'\\';
  }
  return out;
}

// Returns `argument` quoted for a command line as the C runtime splits it.
std::wstring quoted(const std::wstring& argument) {
  // Every argument gets quotes, needed or not, so that an empty one still arrives as an argument
  // and spaces do not split one.
  std::wstring out = L"\"";
  std::size_t slashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    // Backslashes are held back until the next character is known, since they are special only
    // before a quote. Before one they are doubled and one more escapes the quote: one backslash
    // and a quote go out as three backslashes and a quote. Before anything else they stay as they
    // are.
    out.append(c == L'"' ? 2 * slashes + 1 : slashes, L'\\');
    slashes = 0;
    out += c;
  }
  // Backslashes at the end stand before the closing quote, so they are doubled as well; otherwise
  // the last would escape that quote and the argument would run on into the next.
  out.append(2 * slashes, L'\\');
  return out + L"\"";
}

// Returns an inheritable handle on the file `name` for the console
// `kind`: emptied first, appended to, or read and written from its start.
HANDLE console_file(const std::string& dir, const std::string& name, console_kind kind) {
  // The TRUE makes the handle inheritable, without which the child could not use it as a standard
  // handle.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const std::wstring path = windows_path(dir + "/" + name);
  // The right to append without the right to write data makes the system put each write at the
  // file's end, wherever that is by then.
  const DWORD access = kind == console_kind::append_file       ? FILE_APPEND_DATA
                       : kind == console_kind::read_write_file ? GENERIC_READ | GENERIC_WRITE
                                                               : GENERIC_WRITE;
  // CREATE_ALWAYS empties a file that exists; OPEN_ALWAYS keeps its bytes and creates the file
  // only when it is missing. The wide sharing lets others open, read or delete the file while the
  // program holds it.
  const HANDLE file =
      CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  &inherit, kind == console_kind::file ? CREATE_ALWAYS : OPEN_ALWAYS,
                  FILE_ATTRIBUTE_NORMAL, nullptr);
  return file;
}

}  // namespace

std::string cp866(std::string_view utf8) { return convert(utf8, "CP866"); }

std::string convert(std::string_view utf8, const char* charset) {
  // Only CP866 is converted here; a request for another set fails the test and gives an empty
  // string.
  if (std::string_view(charset) != "CP866") {
    ADD_FAILURE() << "no conversion to " << charset << " here";
    return {};
  }
  const std::wstring text = wide(utf8);
  // Measures first and converts second, as `wide` does, passing through UTF-16 because Windows
  // converts between code pages only by way of it.
  const int size = WideCharToMultiByte(866, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                       0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(866, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

std::string lacks(feature wanted) {
  // The switch has no default, so that a compiler that warns of unhandled enumerators can point
  // out a new feature; the return after it serves only values outside the enum.
  switch (wanted) {
    case feature::symbolic_links:
      return "wine only pretends to make symbolic links";
    case feature::hard_links:
      return {};
    case feature::mode_bits:
      return "Windows has no mode that forbids reading";
    case feature::full_device:
      return "Windows has no /dev/full";
    case feature::proc_files:
      return "Windows has no /proc";
    case feature::named_pipes:
      return "Windows has no FIFOs in the file system";
    case feature::non_blocking:
      return "Windows pipes of a parent are not set not to block";
    case feature::file_size_limit:
      return "Windows has no RLIMIT_FSIZE";
    case feature::any_name:
      return "on Windows C:\\A.TXT names a drive";
    case feature::address_space_limit:
      return "Windows has no RLIMIT_AS";
    case feature::preloading:
      return "Windows programs have no preloaded libraries";
    case feature::processor_affinity:
      return "the Windows tests start every child on all processors";
    case feature::time_limit:
      return "the Windows tests wait for every child to its end";
    // These are what Windows has and POSIX does not: the POSIX version of this function gives a
    // reason for each of the four.
    case feature::device_names:
    case feature::drive_letters:
    case feature::utf16_names:
    case feature::slash_help:
      return {};
  }
  return "unknown feature";
}

// Several Windows codes share one errno, so the table cannot be read backwards. ERROR_GEN_FAILURE
// stands first because callers take the first entry as the failure of the disk.
std::vector<system_error_case> system_errors() {
  return {{ERROR_GEN_FAILURE, EIO},
          {ERROR_FILE_NOT_FOUND, ENOENT},
          {ERROR_PATH_NOT_FOUND, ENOENT},
          {ERROR_INVALID_NAME, ENOENT},
          {ERROR_BAD_PATHNAME, ENOENT},
          {ERROR_INVALID_DRIVE, ENOENT},
          {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
          {ERROR_ACCESS_DENIED, EACCES},
          {ERROR_SHARING_VIOLATION, EACCES},
          {ERROR_LOCK_VIOLATION, EACCES},
          {ERROR_FILE_EXISTS, EEXIST},
          {ERROR_ALREADY_EXISTS, EEXIST},
          {ERROR_NO_DATA, EPIPE},
          {ERROR_PIPE_NOT_CONNECTED, EPIPE},
          {ERROR_DISK_FULL, ENOSPC},
          {ERROR_HANDLE_DISK_FULL, ENOSPC},
          // What the calls give beside the common errors, each told by an
          // errno whose text says what happened.
          {ERROR_BAD_NETPATH, ENOENT},
          {ERROR_BAD_NET_NAME, ENOENT},
          {ERROR_DELETE_PENDING, ENOENT},
          {ERROR_BUFFER_OVERFLOW, ENAMETOOLONG},
          {ERROR_DIRECTORY, ENOTDIR},
          {ERROR_INVALID_ACCESS, EACCES},
          {ERROR_NETWORK_ACCESS_DENIED, EACCES},
          {ERROR_CANT_ACCESS_FILE, EACCES},
          {ERROR_PRIVILEGE_NOT_HELD, EPERM},
          {ERROR_WRITE_PROTECT, EROFS},
          {ERROR_BROKEN_PIPE, EPIPE},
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
          // Errors of the device itself, and one that no call on a file
          // gives, are input/output errors.
          {ERROR_CRC, EIO},
          {ERROR_READ_FAULT, EIO},
          {ERROR_WRITE_FAULT, EIO},
          {ERROR_BAD_EXE_FORMAT, EIO}};
}

// Always fails, in keeping with the reason `lacks` gives for symbolic links.
bool make_symbolic_link(const std::string&, const std::string&) { return false; }

bool make_hard_link(const std::string& existing, const std::string& name) {
  // CreateHardLinkW takes the new name first and the existing file second, the reverse of this
  // function's order.
  return CreateHardLinkW(windows_path(name).c_str(), windows_path(existing).c_str(), nullptr) != 0;
}

bool make_read_only(const std::string& path) {
  // This sets the whole attribute set, so other settable attributes the file had, such as hidden,
  // are cleared.
  return SetFileAttributesW(windows_path(path).c_str(), FILE_ATTRIBUTE_READONLY) != 0;
}

bool make_unreadable(const std::string&) { return false; }

std::unique_ptr<terminal_charset> utf8_terminal_table() {
  // Made here from Windows' own CP866 and UTF-8 conversions.
  auto table = std::make_unique<terminal_charset>();
  // Each byte goes to one UTF-16 unit and from there to UTF-8. 0x84 becomes U+0414 and then D0 94,
  // size 2; the line-drawing 0xC4 becomes U+2500 and then E2 94 80, size 3. One unit is enough, as
  // CP866 has no character above U+FFFF.
  for (int c = 0; c < 256; ++c) {
    const char in = static_cast<char>(c);
    wchar_t letter = L'?';
    MultiByteToWideChar(866, 0, &in, 1, &letter, 1);
    const int size = WideCharToMultiByte(CP_UTF8, 0, &letter, 1, table->bytes[c],
                                         sizeof table->bytes[c], nullptr, nullptr);
    table->size[c] = static_cast<unsigned char>(size > 0 ? size : 0);
  }
  return table;
}

run_result run_program(const char* binary, const std::string& dir,
                       const std::vector<std::string>& args, const run_setup& setup) {
  run_result result;
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE reading = nullptr;
  HANDLE writing = nullptr;
  if (!CreatePipe(&reading, &writing, &inherit, 0)) return result;
  // Both ends were made inheritable. The reading end is taken back, so that the child does not
  // hold a reader of its own output.
  SetHandleInformation(reading, HANDLE_FLAG_INHERIT, 0);
  HANDLE output = writing;
  switch (setup.console) {
    case console_kind::file:
    case console_kind::append_file:
    case console_kind::read_write_file:
      output = console_file(dir, setup.console_file, setup.console);
      break;
    case console_kind::closed:
    case console_kind::closed_output:
      output = nullptr;
      break;
    case console_kind::broken_pipe:
      // With the only reading end gone before the start, the program's writes fail from the first
      // one on.
      CloseHandle(reading);
      reading = nullptr;
      break;
    default:
      break;
  }
  // Standard input from a file, or its bytes through a pipe written
  // whole before the program starts.
  HANDLE input = nullptr;
  // Closed input leaves the handle null, and so does a run without an input file: the program then
  // gets no standard input.
  if (setup.input_closed) {
  } else if (!setup.input_file.empty() && !setup.input_through_pipe) {
    // The test opens this file itself, from its own current folder, so the name needs `dir` in
    // front.
    input = CreateFileW(windows_path(dir + "/" + setup.input_file).c_str(), GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  } else if (!setup.input_file.empty()) {
    HANDLE feeding = nullptr;
    const std::string bytes = read_file(dir + "/" + setup.input_file).value_or("");
    // The buffer is asked to hold 1 MiB because the write below happens before there is a reader;
    // more bytes than fit would block it.
    if (CreatePipe(&input, &feeding, &inherit, 1 << 20)) {
      // If the child inherited the writing end, it would keep its own input open and never see the
      // end of it.
      SetHandleInformation(feeding, HANDLE_FLAG_INHERIT, 0);
      DWORD put = 0;
      WriteFile(feeding, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
      CloseHandle(feeding);
    }
  }
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = input;
  start.hStdOutput = output;
  const std::wstring errors_path = windows_path(errors_file(dir));
  // With `closed` there is no error handle at all. In the other cases the handle is opened even
  // when the errors go with the console; the file beside the folder then just stays empty.
  const HANDLE errors =
      setup.console == console_kind::closed ? nullptr
      : !setup.errors_appended_to.empty()
          ? console_file(dir, setup.errors_appended_to, console_kind::append_file)
          : CreateFileW(errors_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                        &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  start.hStdError = setup.errors_with_console ? output : errors;
  if (setup.time_limit > 0) ADD_FAILURE() << "no time limit for a program here";
  // The command line begins with the program's name as it will see it, whatever the file `binary`
  // is called; the file to run is passed separately.
  std::wstring command = quoted(L"rowcap");
  for (const std::string& a : args) command += L" " + quoted(exact_wide(a));
  // The settings asked for, in the environment the program inherits, and
  // taken out again once it has started.
  for (const std::string& setting : setup.environment) {
    const std::size_t equals = setting.find('=');
    SetEnvironmentVariableW(wide(setting.substr(0, equals)).c_str(),
                            wide(setting.substr(equals + 1)).c_str());
  }
  const std::wstring program = windows_path(binary);
  const std::wstring folder = windows_path(dir);
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, so it gets the string's own buffer. TRUE
  // passes on the inheritable handles, and the null environment means the test's own, with the
  // settings just added.
  const bool started = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0,
                                      nullptr, folder.c_str(), &start, &process) != 0;
  for (const std::string& setting : setup.environment) {
    SetEnvironmentVariableW(wide(setting.substr(0, setting.find('='))).c_str(), nullptr);
  }
  // The test must give up its writing end before it reads, or the loop below would wait for ever
  // after the program has ended.
  CloseHandle(writing);
  if (input != nullptr && input != INVALID_HANDLE_VALUE) CloseHandle(input);
  // For the pipe kinds `output` is the writing end just closed; the comparison keeps it from being
  // closed twice.
  if (output != writing && output != nullptr) CloseHandle(output);
  if (errors != nullptr && errors != INVALID_HANDLE_VALUE) CloseHandle(errors);
  // Checked only after the handles given to the child are closed, so that just the reading end is
  // left to close on this path.
  if (!started) {
    ADD_FAILURE() << "cannot start " << binary;
    if (reading != nullptr) CloseHandle(reading);
    return result;
  }
  if (reading != nullptr) {
    char chunk[65536];
    DWORD got = 0;
    // ReadFile fails once the last writing end is closed and the pipe is empty, which is how the
    // loop normally ends.
    while (ReadFile(reading, chunk, sizeof chunk, &got, nullptr) && got > 0) {
      result.console.append(chunk, got);
    }
    CloseHandle(reading);
  }
  // Waits only after the pipe has been read to its end: a program with more output than the pipe
  // holds would otherwise block while the test waited for it.
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  // A crash is a status here as well, not -1: the access violation code 0xC0000005 becomes
  // -1073741819.
  if (GetExitCodeProcess(process.hProcess, &status)) result.status = static_cast<int>(status);
  CloseHandle(process.hProcess);
  // Read only once the program has ended, so that its last messages are in the file; a file that
  // cannot be read counts as no errors.
  result.errors = read_file(errors_file(dir)).value_or("");
  DeleteFileW(errors_path.c_str());
  CloseHandle(process.hThread);
  return result;
}

}  // namespace test
