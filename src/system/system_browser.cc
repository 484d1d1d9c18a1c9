// The system calls of the streams in a web page, where the program runs in
// a worker as if in a folder that holds only the one file it is given:
// the page's host keeps that file, the output the run creates, the
// console and standard error, and these calls reach it through
// `Module.rowcapHost`, whose every member web/run/host.js declares. Descriptors are fixed: 1 the console, 2
// standard error, 3 the input and 4 the output. An error that a test
// injects is an errno, taken as the host's own.
#include "system/system.h"

#include <emscripten.h>

#include <cerrno>
#include <cstring>

#include "system/seam_faults.h"

namespace {

constexpr int input_descriptor = 3;
constexpr int output_descriptor = 4;

// The longest name of a file in a folder, as on the systems the program
// is compared with.
constexpr std::size_t longest_name = 255;

}  // namespace

// Returns true when the NUL-ended bytes at `name` are those of the host's
// one file.
EM_JS(int, host_is_input, (const char* name), {
  const wanted = Module.rowcapHost.nameBytes;
  for (let i = 0; i < wanted.length; ++i) {
    if (HEAPU8[name + i] !== wanted[i]) return 0;
  }
  return HEAPU8[name + wanted.length] === 0 ? 1 : 0;
});

// Returns 0 when the host can read its file, or an errno.
EM_JS(int, host_open_input, (), { return Module.rowcapHost.openInput(); });

// Returns the count of bytes the host put at `into` (at most `size`), or
// a negative errno.
EM_JS(int, host_read, (unsigned char* into, int size), {
  return Module.rowcapHost.read(into, size);
});

// Returns 0 when the host took the `size` bytes at `from` for the
// descriptor `fd`, or an errno.
EM_JS(int, host_write, (int fd, const unsigned char* from, int size), {
  return Module.rowcapHost.write(fd, from, size);
});

// Returns 0 when the host made the output file, empty, or an errno.
EM_JS(int, host_create_output, (), { return Module.rowcapHost.createOutput(); });

// Tells the host that the descriptor `fd` is closed.
EM_JS(void, host_close, (int fd), { Module.rowcapHost.close(fd); });

namespace {

// Returns the errno of a name that no file of the folder can have: too
// long, in a folder the folder does not hold, or the folder itself; 0
// for any other name. `why` tells a directory.
int name_error(const char* name, refusal& why) {
  const std::size_t size = std::strlen(name);
  if (size == 0) return ENOENT;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
    why = refusal::directory;
    return EISDIR;
  }
  if (std::strchr(name, '/') != nullptr) return ENOENT;
  if (size > longest_name) return ENAMETOOLONG;
  return 0;
}

}  // namespace

int open_input_file(const char* name, int& fd, file_identity& identity, refusal& why) {
  fd = -1;
  identity = file_identity{};
  why = refusal::none;
  if (const int injected = injected_failure(seam_call::open_input); injected != 0) return injected;
  if (const int error = name_error(name, why); error != 0) return error;
  if (host_is_input(name) == 0) return ENOENT;
  if (const int error = host_open_input(); error != 0) return error;
  identity.known = true;
  identity.index = input_descriptor;
  identity.regular = true;
  fd = input_descriptor;
  return 0;
}

int open_output_file(const char* name, const file_identity& input, const file_identity&, int& fd,
                     refusal& why) {
  fd = -1;
  why = refusal::none;
  if (const int injected = injected_failure(seam_call::open_output); injected != 0) return injected;
  // The look at the output, before a byte of it changes: the page's one
  // file to guard is the input.
  if (const int injected = injected_failure(seam_call::output_checks); injected != 0) {
    return injected;
  }
  if (const int error = name_error(name, why); error != 0) return error;
  if (host_is_input(name) != 0 && input.known) {
    why = refusal::input_file;
    return EEXIST;
  }
  if (const int error = host_create_output(); error != 0) return error;
  fd = output_descriptor;
  return 0;
}

int read_file_bytes(int fd, unsigned char* into, std::size_t size, std::size_t& got) {
  got = 0;
  if (const int injected = injected_failure(seam_call::read); injected != 0) return injected;
  if (fd != input_descriptor) return EBADF;
  const int most = size > (1u << 30) ? (1 << 30) : static_cast<int>(size);
  const int done = host_read(into, most);
  if (done < 0) return -done;
  got = static_cast<std::size_t>(done);
  return 0;
}

namespace {

// Hands all `size` bytes to the page for `fd`, as write_file_bytes does,
// without asking the fault hook: each caller has asked it for its own call.
int write_all(int fd, const unsigned char* from, std::size_t size) {
  while (size > 0) {
    const int part = size > (1u << 30) ? (1 << 30) : static_cast<int>(size);
    if (const int error = host_write(fd, from, part); error != 0) return error;
    from += part;
    size -= static_cast<std::size_t>(part);
  }
  return 0;
}

}  // namespace

int write_file_bytes(int fd, const unsigned char* from, std::size_t size) {
  if (const int injected = injected_failure(seam_call::write); injected != 0) return injected;
  return write_all(fd, from, size);
}

file_identity identity_of_descriptor(int) { return {}; }  // the page opens files by name alone

// The page's files are all in memory: a read never waits, and there is
// no pipe to widen.
int wait_for_bytes(int, int) { return 0; }
void widen_pipe(int, std::size_t) {}

int close_file(int fd) {
  host_close(fd);
  return injected_failure(seam_call::close);
}

console_device console_device_on(int fd, bool) {
  console_device device;  // the page collects the console's bytes as a file would hold them
  device.fd = fd;
  return device;
}

int write_console(console_device& device, const unsigned char* bytes, std::size_t size) {
  if (const int injected = injected_failure(seam_call::console_write); injected != 0) {
    return injected;
  }
  return write_all(device.fd, bytes, size);
}

const char* error_text(int error) { return std::strerror(error); }

const char* error_line_end() { return "\n"; }

bool slash_question_asks_for_help() { return false; }  // the page's command line is the POSIX one

bool reader_went_away(int) { return false; }

int usable_processors() { return 1; }  // the page's program runs on the one thread of its worker

int program_arguments(int&, char**&) { return 0; }  // as the page hands them over

void prepare_process() {}

bool closed_at_start(int) { return false; }  // no descriptor is missing here
