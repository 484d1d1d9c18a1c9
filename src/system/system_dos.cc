// The system calls of the streams on DOS, through int 21h as DOS's own
// documentation gives them. Handles are DOS's; every transfer is binary.
// DOS cannot name the file behind a handle, so two names of one file are
// told apart by their canonical names (60h, which also applies DOS's cut
// to 8.3), and the file the console is redirected to is found by a probe
// that the console's bytes do not keep: one byte appended to it is seen,
// or not, in the size of the named file, and then cut off again. An error
// that a test injects is a DOS error code, taken as DOS's own answer.
#include "system/system.h"

#include <cerrno>
#include <cstdint>

#include "system/dos_errors.h"
#include "system/seam_faults.h"

namespace {

// The registers that one call of DOS gives back.
struct dos_answer {
  std::uint16_t ax = 0;
  std::uint16_t cx = 0;
  std::uint16_t dx = 0;
  bool failed = false;  // the carry flag: AX holds DOS's error code
};

// Returns what int 21h answers with these registers; DS and ES are the
// program's one segment, so DX, SI and DI hold plain offsets.
dos_answer dos(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0,
               std::uint16_t dx = 0, std::uint16_t si = 0, std::uint16_t di = 0) {
  std::uint8_t carry = 0;
  asm volatile("int $0x21\n\tsetc %1"
               : "+a"(ax), "=qm"(carry), "+b"(bx), "+c"(cx), "+d"(dx), "+S"(si), "+D"(di)
               :
               : "memory", "cc");
  dos_answer answer;
  answer.ax = ax;
  answer.cx = cx;
  answer.dx = dx;
  answer.failed = carry != 0;
  return answer;
}

// Returns the offset of `p` in the program's segment.
std::uint16_t offset(const void* p) {
  return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(p));
}

// Returns DOS's answer of a call that failed with the error `code`.
dos_answer failed_with(int code) {
  dos_answer answer;
  answer.ax = static_cast<std::uint16_t>(code);
  answer.failed = true;
  return answer;
}

// Returns what int 21h answers, unless a test wants this use of `call` to
// fail: then the error it asks for.
dos_answer dos_unless_failed(seam_call call, std::uint16_t ax, std::uint16_t bx = 0,
                             std::uint16_t cx = 0, std::uint16_t dx = 0) {
  if (const int injected = injected_failure(call); injected != 0) return failed_with(injected);
  return dos(ax, bx, cx, dx);
}

constexpr std::uint16_t device_bit = 0x80;         // 4400h: the handle is a device
constexpr std::uint16_t console_output_bit = 0x02; // 4400h: that device is the screen
constexpr std::uint16_t read_only_bit = 0x01;      // 4300h: the read-only attribute
constexpr std::uint16_t directory_bit = 0x10;      // 4300h: a directory

// Returns the device information word of `handle`, or 0 after a failure.
std::uint16_t device_info(int handle) {
  const dos_answer info = dos(0x4400, static_cast<std::uint16_t>(handle));
  return info.failed ? 0 : info.dx;
}

// Returns the attributes of `name`, or -1 when DOS knows no such name.
int attributes_of(const char* name) {
  const dos_answer got = dos(0x4300, 0, 0, offset(name));
  return got.failed ? -1 : got.cx;
}

// Returns the position that moving `handle` by 0 from `origin` (0 start,
// 1 current, 2 end) gives, or -1.
long seek(int handle, std::uint8_t origin, long to = 0) {
  const auto where = static_cast<unsigned long>(to);
  const dos_answer got = dos(static_cast<std::uint16_t>(0x4200 | origin),
                             static_cast<std::uint16_t>(handle),
                             static_cast<std::uint16_t>(where >> 16),
                             static_cast<std::uint16_t>(where & 0xFFFF));
  if (got.failed) return -1;
  return static_cast<long>((static_cast<unsigned long>(got.dx) << 16) | got.ax);
}

// Returns the size of the file called `name`, or -1 when it cannot be
// opened.
long size_by_name(const char* name) {
  const dos_answer opened = dos(0x3D00, 0, 0, offset(name));
  if (opened.failed) return -1;
  const long size = seek(opened.ax, 2);
  dos(0x3E00, opened.ax);
  return size;
}

// Returns true when standard output is redirected into the file `name`.
// One byte appended to the console's file must show in the size of that
// file, and nowhere else; it is cut off again before anything else is
// written (a write of no bytes cuts a DOS file at its position).
bool is_console_file(const char* name) {
  if ((device_info(standard_output) & device_bit) != 0) return false;
  const long before = size_by_name(name);
  const long at = seek(standard_output, 1);
  const long end = seek(standard_output, 2);
  if (before < 0 || at < 0 || end != before) {
    if (at >= 0) seek(standard_output, 0, at);
    return false;
  }
  const unsigned char probe = 0;
  dos(0x4000, standard_output, 1, offset(&probe));
  dos(0x6800, standard_output);  // commit, where DOS has it
  seek(standard_output, 1);      // and a move by 0, which makes DOSBox show the byte
  const bool grew = size_by_name(name) == before + 1;
  seek(standard_output, 0, end);
  dos(0x4000, standard_output, 0, offset(&probe));
  seek(standard_output, 0, at);
  return grew;
}

// Returns the identity of `name` from its canonical name, which DOS makes
// whole (drive, folders from the root, 8.3 parts cut): equal names are
// one file. Unknown when DOS cannot make one.
file_identity identity_of(const char* name) {
  char canonical[128] = {};
  file_identity identity;
  const dos_answer got = dos(0x6000, 0, 0, 0, offset(name), offset(canonical));
  if (got.failed) return identity;
  // FNV-1a over the canonical name, upper-cased as DOS compares names.
  std::uint64_t hash = 14695981039346656037ull;
  for (const char* c = canonical; *c != '\0'; ++c) {
    const char upper = *c >= 'a' && *c <= 'z' ? static_cast<char>(*c - 'a' + 'A') : *c;
    hash = (hash ^ static_cast<unsigned char>(upper)) * 1099511628211ull;
  }
  identity.known = true;
  identity.device = static_cast<unsigned char>(canonical[0]);
  identity.index = hash;
  identity.regular = true;
  return identity;
}

// Returns true when `name` opens as a device (CON, NUL, AUX, PRN, COMn,
// LPTn, CLOCK$, with any extension or folder), not as a file.
bool is_device(const char* name) {
  const dos_answer opened = dos(0x3D00, 0, 0, offset(name));
  if (opened.failed) return false;
  const bool device = (device_info(opened.ax) & device_bit) != 0;
  dos(0x3E00, opened.ax);
  return device;
}

// Returns `code`, the errno of a name that `reason` refuses; the handle
// opened for it, if any, is closed.
int refused(refusal reason, int code, refusal& why, int handle = -1) {
  if (handle >= 0) dos(0x3E00, static_cast<std::uint16_t>(handle));
  why = reason;
  return code;
}

}  // namespace

int open_input_file(const char* name, int& fd, file_identity& identity, refusal& why) {
  fd = -1;
  identity = file_identity{};
  why = refusal::none;
  if (*name == '\0') return ENOENT;
  if (const int attributes = attributes_of(name);
      attributes >= 0 && (attributes & directory_bit) != 0) {
    return refused(refusal::directory, EISDIR, why);
  }
  const dos_answer opened = dos_unless_failed(seam_call::open_input, 0x3D00, 0, 0, offset(name));
  if (opened.failed) return errno_of_dos_error(opened.ax);
  const int handle = opened.ax;
  if ((device_info(handle) & device_bit) != 0) return refused(refusal::device, ENODEV, why, handle);
  if (is_console_file(name)) {
    // The console appends to this very file: its report would be read back.
    return refused(refusal::console_file, EEXIST, why, handle);
  }
  identity = identity_of(name);
  fd = handle;
  return 0;
}

int open_output_file(const char* name, const file_identity& input, const file_identity& console,
                     int& fd, refusal& why) {
  fd = -1;
  why = refusal::none;
  // DOS empties a file as it opens it, so the look at the output comes
  // before the open here.
  if (const int injected = injected_failure(seam_call::output_checks); injected != 0) {
    return errno_of_dos_error(static_cast<std::uint16_t>(injected));
  }
  const file_identity identity = identity_of(name);
  if (same_file(identity, input)) return refused(refusal::input_file, EEXIST, why);
  if (same_file(identity, console)) return refused(refusal::console_file, EEXIST, why);
  if (is_device(name)) return refused(refusal::device, ENODEV, why);
  if (is_console_file(name)) return refused(refusal::console_file, EEXIST, why);
  if (const int attributes = attributes_of(name);
      attributes >= 0 && (attributes & read_only_bit) != 0) {
    return refused(refusal::read_only, EACCES, why);
  }
  const dos_answer created = dos_unless_failed(seam_call::open_output, 0x3C00, 0, 0, offset(name));
  if (created.failed) return errno_of_dos_error(created.ax);
  fd = created.ax;
  return 0;
}

file_identity identity_of_descriptor(int) { return {}; }

int read_file_bytes(int fd, unsigned char* into, std::size_t size, std::size_t& got) {
  got = 0;
  const dos_answer read = dos_unless_failed(seam_call::read, 0x3F00, static_cast<std::uint16_t>(fd),
                                            static_cast<std::uint16_t>(size > 0xFFF0 ? 0xFFF0 : size),
                                            offset(into));
  if (read.failed) return errno_of_dos_error(read.ax);
  got = read.ax;
  return 0;
}

namespace {

// Writes all `size` bytes to `fd`, as write_file_bytes does, without
// asking the fault hook: each caller has asked it for its own call.
int write_all(int fd, const unsigned char* from, std::size_t size) {
  while (size > 0) {
    const auto part = static_cast<std::uint16_t>(size > 0xFFF0 ? 0xFFF0 : size);
    const dos_answer done = dos(0x4000, static_cast<std::uint16_t>(fd), part, offset(from));
    if (done.failed) return errno_of_dos_error(done.ax);
    if (done.ax == 0) return ENOSPC;  // a file on a full disk takes fewer bytes
    from += done.ax;
    size -= done.ax;
  }
  return 0;
}

}  // namespace

int write_file_bytes(int fd, const unsigned char* from, std::size_t size) {
  if (const int injected = injected_failure(seam_call::write); injected != 0) {
    return errno_of_dos_error(static_cast<std::uint16_t>(injected));
  }
  return write_all(fd, from, size);
}

// DOS has no pipes that wait for a writer: the shell runs one program
// after the other through a file, and a read never waits.
int wait_for_bytes(int, int) { return 0; }
void widen_pipe(int, std::size_t) {}

int close_file(int fd) {
  const dos_answer closed = dos_unless_failed(seam_call::close, 0x3E00, static_cast<std::uint16_t>(fd));
  if (closed.failed) dos(0x3E00, static_cast<std::uint16_t>(fd));  // given up all the same
  return closed.failed ? errno_of_dos_error(closed.ax) : 0;
}

console_device console_device_on(int fd, bool) {
  console_device device;
  device.fd = fd;
  const std::uint16_t info = device_info(fd);
  device.terminal = (info & device_bit) != 0 && (info & console_output_bit) != 0;
  return device;  // the screen shows CP866 itself
}

int write_console(console_device& device, const unsigned char* bytes, std::size_t size) {
  if (const int injected = injected_failure(seam_call::console_write); injected != 0) {
    return errno_of_dos_error(static_cast<std::uint16_t>(injected));
  }
  return write_all(device.fd, bytes, size);
}

const char* error_line_end() { return "\r\n"; }  // the screen needs both

bool slash_question_asks_for_help() { return true; }  // as COMMAND.COM's do

bool reader_went_away(int) { return false; }

int usable_processors() { return 1; }

const char* error_text(int error) { return dos_error_text(error); }

int program_arguments(int&, char**&) { return 0; }  // as the start code split them

void prepare_process() {}

bool closed_at_start(int) { return false; }  // no descriptor is missing here
