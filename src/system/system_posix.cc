// The system calls of the streams on POSIX systems. An error that a test
// injects is an errno, taken as the system's own.
#include "system/system.h"

#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <poll.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "system/seam_faults.h"
#include "system/system_posix.h"

namespace {

constexpr mode_t anyone_reads = S_IRUSR | S_IRGRP | S_IROTH;
constexpr mode_t anyone_writes = S_IWUSR | S_IWGRP | S_IWOTH;

// Returns the identity of the file that `info` describes.
file_identity identity_of(const struct stat& info) {
  file_identity identity;
  identity.known = true;
  identity.device = static_cast<std::uint64_t>(info.st_dev);
  identity.index = static_cast<std::uint64_t>(info.st_ino);
  identity.regular = S_ISREG(info.st_mode);
  identity.pipe = S_ISFIFO(info.st_mode);
  return identity;
}

// How the output file came to be open.
enum class opened_as {
  existing,      // it was there before
  created,       // created just now under its own name
  link_target,   // created just now, where a symbolic link pointed
};

// Returns a descriptor open for writing on `name`, or -1; `how` tells
// whether the file came into being just now.
int open_for_writing(const char* name, opened_as& how) {
  const int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY;
  how = opened_as::created;
  int fd = open(name, flags | O_CREAT | O_EXCL, 0666);
  if (fd >= 0 || errno != EEXIST) return fd;
  how = opened_as::existing;
  fd = open(name, flags);
  if (fd < 0 && errno == ENOENT) {
    // A symbolic link to a file that does not exist yet: create its target.
    how = opened_as::link_target;
    fd = open(name, flags | O_CREAT, 0666);
  }
  return fd;
}

// Removes the file that opening `name` as `how` created just now, and
// nothing that was there before: under its name, or where its link points.
void remove_created(const char* name, opened_as how) {
  if (how == opened_as::created) {
    unlink(name);
  } else if (how == opened_as::link_target) {
    if (char* target = realpath(name, nullptr); target != nullptr) {
      unlink(target);
      std::free(target);
    }
  }
}

// Returns 0 when the open output `fd` may be emptied and written, or the
// errno that explains why not, with the guard that refused it in `why`.
int refusal_of(int fd, bool created, const file_identity& input, const file_identity& console,
               refusal& why) {
  if (const int injected = injected_failure(seam_call::output_checks); injected != 0) {
    return injected;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0) return errno;
  const file_identity identity = identity_of(info);
  // The output would overwrite the input while it is read, or the
  // console would write its report into the output.
  if (same_file(identity, input)) {
    why = refusal::input_file;
    return EEXIST;
  }
  if (same_file(identity, console)) {
    why = refusal::console_file;
    return EEXIST;
  }
  if (!created && (info.st_mode & anyone_writes) == 0) {
    // Root may write anything; the owner's word that nobody should is kept.
    why = refusal::read_only;
    return EACCES;
  }
  // A file created just now is empty already; truncating it anyway makes
  // some file systems write the whole of it back at close.
  if (!created && S_ISREG(info.st_mode) && ftruncate(fd, 0) != 0) return errno;
  return 0;
}

// Returns true when `fd` cannot take bytes now but will later: a pipe or
// a FIFO set not to block, which is full. Waits until it can.
bool waited_for_room(int fd, int error) {
  if (error != EAGAIN && error != EWOULDBLOCK) return false;
  pollfd ready{fd, POLLOUT, 0};
  while (poll(&ready, 1, -1) < 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

}  // namespace

int open_input_file(const char* name, int& fd, file_identity& identity, refusal& why) {
  fd = -1;
  identity = file_identity{};
  why = refusal::none;
  if (const int injected = injected_failure(seam_call::open_input); injected != 0) return injected;
  const int opened = open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (opened < 0) return errno;
  struct stat info {};
  int refused = 0;
  if (fstat(opened, &info) != 0) {
    refused = errno;
  } else if (S_ISDIR(info.st_mode)) {
    refused = EISDIR;
    why = refusal::directory;
  } else if ((info.st_mode & anyone_reads) == 0) {
    // Root may read anything; the owner's word that nobody should is kept.
    refused = EACCES;
    why = refusal::no_read_permission;
  }
  if (refused != 0) {
    close(opened);
    return refused;
  }
  identity = identity_of(info);
  fd = opened;
  return 0;
}

int open_output_file(const char* name, const file_identity& input, const file_identity& console,
                     int& fd, refusal& why) {
  fd = -1;
  why = refusal::none;
  if (const int injected = injected_failure(seam_call::open_output); injected != 0) return injected;
  opened_as how = opened_as::existing;
  const int opened = open_for_writing(name, how);
  if (opened < 0) return errno;
  const bool created = how != opened_as::existing;
  if (const int refused = refusal_of(opened, created, input, console, why); refused != 0) {
    // An empty file that this run made is no output to leave behind.
    close(opened);
    remove_created(name, how);
    return refused;
  }
  fd = opened;
  return 0;
}

int read_file_bytes(int fd, unsigned char* into, std::size_t size, std::size_t& got) {
  got = 0;
  if (int answered = 0; injected_read(fd, into, size, got, answered)) return answered;
  if (const int injected = injected_failure(seam_call::read); injected != 0) return injected;
  ssize_t done;
  do {
    done = read(fd, into, size);
  } while (done < 0 && errno == EINTR);
  if (done < 0) return errno;
  got = static_cast<std::size_t>(done);
  return 0;
}

namespace {

// Writes all `size` bytes to `fd`, as write_file_bytes does, without
// asking the fault hook: each caller has asked it for its own call.
int write_all(int fd, const unsigned char* from, std::size_t size) {
  while (size > 0) {
    const ssize_t done = write(fd, from, size);
    if (done < 0) {
      if (errno == EINTR || waited_for_room(fd, errno)) continue;
      return errno;
    }
    if (done == 0) return EIO;
    from += done;
    size -= static_cast<std::size_t>(done);
  }
  return 0;
}

}  // namespace

int write_file_bytes(int fd, const unsigned char* from, std::size_t size) {
  if (const int injected = injected_failure(seam_call::write); injected != 0) return injected;
  return write_all(fd, from, size);
}

int wait_for_bytes(int fd, int milliseconds) {
  // poll passes over a negative descriptor: its read fails at once.
  if (fd < 0) return 0;
  pollfd ready{fd, POLLIN, 0};
  for (;;) {
    const int done = poll(&ready, 1, milliseconds);
    // Bytes, the writers' end or an error: the read that follows tells
    // which. A poll that fails itself leaves the read to wait as it would.
    if (done > 0 || (done < 0 && errno != EINTR)) return 0;
    if (done == 0) return ETIMEDOUT;
  }
}

namespace {

// Returns the most bytes that the system lets an ordinary user's pipe
// hold, or 0 where it does not say.
std::size_t most_pipe_bytes() {
  const int fd = open("/proc/sys/fs/pipe-max-size", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char digits[24] = {};
  const ssize_t got = read(fd, digits, sizeof digits - 1);
  close(fd);
  std::size_t most = 0;
  if (got <= 0 || std::from_chars(digits, digits + got, most).ec != std::errc{}) return 0;
  return most;
}

}  // namespace

void widen_pipe(int fd, std::size_t wanted) {
#if defined(F_GETPIPE_SZ) && defined(F_SETPIPE_SZ)
  // Any other file has no size to get.
  const int held = fcntl(fd, F_GETPIPE_SZ);
  if (held < 0) return;
  // Root could go past the users' bound; the program asks for no more
  // than an ordinary user's pipe may hold, whoever runs it.
  const std::size_t most = most_pipe_bytes();
  std::size_t size = wanted < most ? wanted : most;
  constexpr std::size_t int_most = 1u << 30;
  if (size > int_most) size = int_most;
  // A refusal (the user's pipes hold all the memory they may) keeps the
  // size it had.
  if (size > static_cast<std::size_t>(held)) fcntl(fd, F_SETPIPE_SZ, static_cast<int>(size));
#else
  static_cast<void>(fd);
  static_cast<void>(wanted);
#endif
}

int close_file(int fd) {
  if (const int injected = injected_failure(seam_call::close); injected != 0) {
    close(fd);  // the descriptor is given up all the same
    return injected;
  }
  return close(fd) == 0 ? 0 : errno;
}

namespace {

// What the terminal's character set came to, found once for the process.
struct terminal_setup {
  terminal_charset table;         // how the terminal shows each CP866 byte
  bool converts = false;          // `table` was made; false: the terminal is shown CP866 itself
  char notice[192] = {};          // what standard error is told of a set that could not be had
};

// Puts the texts of `parts` one after another into `into`, as many of
// their bytes as it holds with its NUL behind them.
template <std::size_t N>
void join_text(char (&into)[N], std::initializer_list<const char*> parts) {
  std::size_t used = 0;
  for (const char* part : parts) {
    for (; *part != '\0' && used + 1 < sizeof into; ++part) into[used++] = *part;
  }
  into[used] = '\0';
}

// Returns the setup of a terminal in the user's locale. Nothing on the
// way throws: a locale that cannot be set leaves the one the program
// started in, and a table that cannot be made leaves CP866 as it is.
terminal_setup make_terminal_setup() {
  terminal_setup setup;
  const bool locale_set = std::setlocale(LC_CTYPE, "") != nullptr;
  const char* charset = locale_charset();
  setup.converts = charset_table(charset, setup.table);
  if (!setup.converts) {
    join_text(setup.notice, {"the texts cannot be converted to the terminal's character set ",
                             charset, ", so they are shown as CP866"});
  } else if (!locale_set) {
    join_text(setup.notice, {"the locale that the environment names cannot be set, "
                             "so the texts are shown in ", charset});
  }
  return setup;
}

// Returns true when a file of the type `mode` gives a reader the bytes
// written to it: a regular file, a FIFO or a pipe, a block device. Such a
// console must not be the input, nor the output. A terminal, or another
// character device, shows or drops what is written and reads other bytes,
// so a console there may be the input too: its report is never read back.
bool keeps_what_is_written(mode_t mode) {
  return S_ISREG(mode) || S_ISFIFO(mode) || S_ISBLK(mode);
}

}  // namespace

file_identity identity_of_descriptor(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || !keeps_what_is_written(info.st_mode)) return {};
  return identity_of(info);
}

// Returns the control codes of the C1 range that the locale's character
// set has, loading the locale once for the process.
c1_controls locale_c1_controls() {
  static const c1_controls found = [] {
    std::setlocale(LC_CTYPE, "");
    const char* const charset = locale_charset();
    if (std::strcmp(charset, "UTF-8") == 0) return c1_controls::utf8;
    const bool iso_8859 = std::strncmp(charset, "ISO-8859", 8) == 0 ||
                          std::strncmp(charset, "ISO8859", 7) == 0;
    return iso_8859 ? c1_controls::bytes : c1_controls::none;
  }();
  return found;
}

console_device console_device_on(int fd, bool shows_texts) {
  console_device device;
  device.fd = fd;
  device.terminal = isatty(fd) == 1;
  if (device.terminal) device.c1 = locale_c1_controls();
  struct stat info {};
  if (fstat(fd, &info) == 0 && keeps_what_is_written(info.st_mode)) {
    device.identity = identity_of(info);
  }
  if (device.terminal && shows_texts) {
    // Only a terminal shown the texts needs the locale, for its character
    // set; a pipe or a file gets CP866 as it is, without the cost of
    // loading one.
    static const terminal_setup setup = make_terminal_setup();
    device.charset = setup.converts ? &setup.table : nullptr;
    if (setup.notice[0] != '\0') device.charset_notice = setup.notice;
  }
  return device;
}

int write_console(console_device& device, const unsigned char* bytes, std::size_t size) {
  // The printer has given a terminal the bytes of its character set.
  if (const int injected = injected_failure(seam_call::console_write); injected != 0) {
    return injected;
  }
  return write_all(device.fd, bytes, size);
}

const char* error_line_end() { return "\n"; }

bool slash_question_asks_for_help() { return false; }

bool reader_went_away(int error) { return error == EPIPE; }

int usable_processors() {
#if defined(__linux__)
  // A set too small for the machine's processors fails; the count online
  // stands in then.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
    return CPU_COUNT(&allowed);
  }
#endif
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online < 4096 ? online : 4096) : 1;
}

const char* error_text(int error) {
  // The system's text untranslated, as the program's own causes are
  // English: standard error speaks one language, and telling a failure
  // asks for no memory, which may be what failed. A translation would
  // load the locale's catalog and convert its character set.
#if defined(__GLIBC__)
#if __GLIBC_PREREQ(2, 32)
#define ROWCAP_UNTRANSLATED_ERRORS 1
#endif
#endif
#if defined(ROWCAP_UNTRANSLATED_ERRORS)
  if (const char* text = strerrordesc_np(error); text != nullptr) return text;
  // An errno the C library has no text for, as its strerror tells it.
  static char unknown[40];
  char number[16] = {};
  std::to_chars(number, number + sizeof number - 1, error);
  join_text(unknown, {"Unknown error ", number});
  return unknown;
#else
  // The program never sets LC_MESSAGES, so the C library's texts are those
  // of the C locale.
  return std::strerror(error);
#endif
}

const char* locale_charset() {
  const char* codeset = nl_langinfo(CODESET);
  // What the C library reports for the C and POSIX locales.
  if (codeset == nullptr || *codeset == '\0' || std::strcmp(codeset, "ANSI_X3.4-1968") == 0 ||
      std::strcmp(codeset, "ASCII") == 0 || std::strcmp(codeset, "US-ASCII") == 0) {
    return "UTF-8";
  }
  return codeset;
}

bool charset_table(const char* charset, terminal_charset& table) {
  // The name with its suffix, in a buffer of its own: a name too long for
  // it is no character set iconv knows.
  constexpr char suffix[] = "//TRANSLIT";
  char target[128];
  const std::size_t length = std::strlen(charset);
  if (length + sizeof suffix > sizeof target) return false;
  std::memcpy(target, charset, length);
  std::memcpy(target + length, suffix, sizeof suffix);
  const iconv_t convert = iconv_open(target, "CP866");
  if (convert == reinterpret_cast<iconv_t>(-1)) return false;
  for (int c = 0; c < 256; ++c) {
    char in = static_cast<char>(c);
    char* from = &in;
    std::size_t from_left = 1;
    char* to = table.bytes[c];
    std::size_t to_left = sizeof table.bytes[c];
    iconv(convert, nullptr, nullptr, nullptr, nullptr);
    const bool converted =
        iconv(convert, &from, &from_left, &to, &to_left) != static_cast<std::size_t>(-1) &&
        from_left == 0 && to_left < sizeof table.bytes[c];
    if (converted) {
      table.size[c] = static_cast<unsigned char>(sizeof table.bytes[c] - to_left);
    } else {
      table.bytes[c][0] = '?';
      table.size[c] = 1;
    }
  }
  iconv_close(convert);
  return true;
}

int program_arguments(int&, char**&) { return 0; }  // as main has them

namespace {

// The standard descriptors that were closed as the process started, a
// bit each.
unsigned closed_standard_descriptors = 0;

}  // namespace

void prepare_process() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // open() takes the lowest free descriptor, which is this one.
    if (open("/dev/null", O_RDWR) != fd) _exit(EXIT_FAILURE);
    closed_standard_descriptors |= 1u << fd;
  }
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

bool closed_at_start(int fd) {
  return fd >= 0 && fd <= 2 && (closed_standard_descriptors >> fd & 1u) != 0;
}
