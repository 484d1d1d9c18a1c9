// The helpers of the tests that differ between systems, for POSIX.
#include <fcntl.h>
#include <sched.h>
#include <iconv.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "test_support.h"
#include "system/system_posix.h"
#include "system/system.h"

namespace test {

std::string cp866(std::string_view utf8) { return convert(utf8, "CP866"); }

std::string convert(std::string_view utf8, const char* charset) {
  // iconv_open takes the target set first and the source second, and reports an unknown pair as -1
  // cast to a pointer, not as null.
  iconv_t converter = iconv_open(charset, "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "iconv cannot convert UTF-8 to " << charset;
    return {};
  }
  std::string in(utf8);
  // Four output bytes for each input byte leave room even for an ASCII letter that becomes a
  // four-byte code unit. The input is copied first because iconv wants a pointer to char that is
  // not const.
  std::string out(in.size() * 4, '\0');
  char* from = in.data();
  std::size_t from_left = in.size();
  char* to = out.data();
  std::size_t to_left = out.size();
  // A failure marks the test as failed but does not stop it: what was converted before the failure
  // is still returned.
  if (iconv(converter, &from, &from_left, &to, &to_left) == static_cast<std::size_t>(-1)) {
    ADD_FAILURE() << "iconv failed on: " << utf8;
  }
  iconv_close(converter);
  // Cuts off the room iconv left unused. Two Cyrillic letters are 4 bytes of UTF-8, so out starts
  // with 16; CP866 needs 2, to_left ends at 14, and 2 remain.
  out.resize(out.size() - to_left);
  return out;
}

std::string lacks(feature wanted) {
  // An empty answer means the feature is there, so in a build without a sanitizer this falls
  // through to the last return.
  if (wanted == feature::address_space_limit && sanitized) {
    return "a sanitizer's runtime reserves terabytes of address space, so no program of this "
           "build starts under a limit of a few megabytes";
  }
  if (wanted == feature::device_names) return "POSIX systems have no device names in every folder";
  if (wanted == feature::drive_letters) return "POSIX systems have no drive letters";
  if (wanted == feature::utf16_names) return "POSIX names are bytes, not UTF-16";
  if (wanted == feature::slash_help) return "POSIX programs take /? for a file's name";
#if !defined(__linux__)
  if (wanted == feature::processor_affinity) return "only Linux sets a child's processors here";
#endif
  return {};
}

std::vector<system_error_case> system_errors() {
  // POSIX systems give errnos, which the program tells as they are.
  return {{EIO, EIO}, {ENOSPC, ENOSPC}, {EACCES, EACCES}, {ENOENT, ENOENT}, {EMFILE, EMFILE},
          {ENAMETOOLONG, ENAMETOOLONG}, {EPIPE, EPIPE}};
}

// The target is stored as it is given: it need not exist, and a relative one is followed from the
// link's own folder, not from the test's.
bool make_symbolic_link(const std::string& target, const std::string& name) {
  return symlink(target.c_str(), name.c_str()) == 0;
}

bool make_hard_link(const std::string& existing, const std::string& name) {
  return link(existing.c_str(), name.c_str()) == 0;
}

// Permission bits do not hold back a process with root's privileges, so success here does not mean
// that every user is refused.
bool make_read_only(const std::string& path) { return chmod(path.c_str(), 0444) == 0; }

bool make_unreadable(const std::string& path) { return chmod(path.c_str(), 0) == 0; }

std::unique_ptr<terminal_charset> utf8_terminal_table() {
  auto table = std::make_unique<terminal_charset>();
  return charset_table("UTF-8", *table) ? std::move(table) : nullptr;
}

namespace {

// In the child: connects standard output as `setup` asks, `ends` being
// the test's pipe; returns false when that cannot be done.
bool connect_console(const run_setup& setup, const int ends[2]) {
  switch (setup.console) {
    case console_kind::closed:
      close(STDIN_FILENO);
      close(STDOUT_FILENO);
      close(STDERR_FILENO);
      return true;
    case console_kind::closed_output:
      close(STDOUT_FILENO);
      return true;
    case console_kind::file:
    case console_kind::append_file:
    case console_kind::read_write_file:
    case console_kind::full_device: {
      // Only `file` empties what is there. `/dev/full` is opened with the appending flags, which
      // make no difference to a device that refuses every write.
      const int mode = setup.console == console_kind::file              ? O_WRONLY | O_TRUNC
                       : setup.console == console_kind::read_write_file ? O_RDWR
                                                                        : O_WRONLY | O_APPEND;
      const char* name =
          setup.console == console_kind::full_device ? "/dev/full" : setup.console_file.c_str();
      const int fd = open(name, O_CREAT | mode, 0644);
      return fd >= 0 && dup2(fd, STDOUT_FILENO) == STDOUT_FILENO && close(fd) == 0;
    }
    default:
      return dup2(ends[1], STDOUT_FILENO) == STDOUT_FILENO;
  }
}

// In the child: connects standard input as `setup` asks; returns false
// when that cannot be done.
bool connect_input(const run_setup& setup) {
  if (setup.input_closed) return close(STDIN_FILENO) == 0;
  if (setup.input_file.empty()) return true;
  if (!setup.input_through_pipe) {
    const int fd = open(setup.input_file.c_str(), O_RDONLY);
    return fd >= 0 && dup2(fd, STDIN_FILENO) == STDIN_FILENO && close(fd) == 0;
  }
  // The child has already changed to the folder, so the relative name is found there, as it is for
  // the open above.
  const std::optional<std::string> bytes = read_file(setup.input_file);
  int ends[2];
  if (!bytes || pipe(ends) != 0) return false;
  // Room for all of it, written before the program reads any.
  fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
  // A write may take only part of the bytes, so the loop goes on from where the last one stopped.
  // Nothing reads the pipe yet, so all the bytes must fit in it or the child would wait here for
  // ever.
  for (std::size_t done = 0; done < bytes->size();) {
    const ssize_t put = write(ends[1], bytes->data() + done, bytes->size() - done);
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  // Kept open, the writing end is the program's own: it never sees the
  // pipe's end, and reads past the bytes wait for good.
  if (!setup.input_kept_open) close(ends[1]);
  return dup2(ends[0], STDIN_FILENO) == STDIN_FILENO && close(ends[0]) == 0;
}

}  // namespace

run_result run_program(const char* binary, const std::string& dir,
                       const std::vector<std::string>& args, const run_setup& setup) {
  int ends[2];
  if (pipe(ends) != 0) return {};
  // Closed before the fork, so that neither process holds a reading end and the program's writes
  // find a broken pipe.
  if (setup.console == console_kind::broken_pipe) close(ends[0]);
  if (setup.console == console_kind::slow_pipe) {
    // The flag belongs to the open pipe, not to one descriptor, so setting it before the fork
    // makes the child's standard output non-blocking too.
    fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
  }
  const pid_t child = fork();
  if (child == 0) {
    // Every step of the child that fails ends it with 127, the status a shell gives for a command
    // it cannot run. It leaves by _exit, so that the test's own exit handlers and buffers do not
    // run twice.
    if (chdir(dir.c_str()) != 0) _exit(127);
    if (setup.file_size_limit >= 0) {
      // Limits outlast exec, and setting the hard one as well keeps an ordinary program from
      // raising the soft one again.
      const rlimit limit{static_cast<rlim_t>(setup.file_size_limit),
                         static_cast<rlim_t>(setup.file_size_limit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    if (setup.address_space_limit >= 0) {
      const rlimit limit{static_cast<rlim_t>(setup.address_space_limit),
                         static_cast<rlim_t>(setup.address_space_limit)};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
    }
#if defined(__linux__)
    if (setup.processors > 0) {
      // The first processors of those the test may use, as taskset gives.
      cpu_set_t allowed;
      cpu_set_t kept;
      CPU_ZERO(&kept);
      if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) _exit(127);
      // With processors 2, 3 and 5 allowed and two asked for, keeps 2 and 3. If fewer are allowed
      // than asked for, all of them are kept.
      for (int cpu = 0, left = setup.processors; cpu < CPU_SETSIZE && left > 0; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
          CPU_SET(cpu, &kept);
          --left;
        }
      }
      if (sched_setaffinity(0, sizeof kept, &kept) != 0) _exit(127);
    }
#endif
    if (!setup.locale.empty()) setenv("LC_ALL", setup.locale.c_str(), 1);
    for (const std::string& setting : setup.environment) {
      // Only the first equals sign divides: `A=B=C` sets A to `B=C`. A setting of LC_ALL here
      // replaces the one from `locale`.
      const std::size_t equals = setting.find('=');
      setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
    }
    if (setup.console != console_kind::closed) {
      const bool appended = !setup.errors_appended_to.empty();
      const int errors =
          appended ? open(setup.errors_appended_to.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644)
                   : open(errors_file(dir).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (errors < 0 || dup2(errors, STDERR_FILENO) != STDERR_FILENO) _exit(127);
      close(errors);
    }
    // Errors and input come before standard output: once descriptor 1 is closed it may be the
    // lowest one free, and a later open could land on it.
    if (!connect_input(setup)) _exit(127);
    if (!connect_console(setup, ends)) _exit(127);
    // Must follow connect_console, since it copies whatever standard output has become by then.
    if (setup.errors_with_console && dup2(STDOUT_FILENO, STDERR_FILENO) != STDERR_FILENO) _exit(127);
    // An alarm outlasts exec, and its signal ends a program that runs on.
    if (setup.time_limit > 0) alarm(static_cast<unsigned>(setup.time_limit));
    if (setup.console != console_kind::broken_pipe) close(ends[0]);
    close(ends[1]);
    std::vector<char*> argv{const_cast<char*>("rowcap")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The path is looked up after chdir, so a relative `binary` would be sought from the folder.
    // execv returns only when it fails.
    execv(binary, argv.data());
    _exit(127);
  }
  // While the test itself held a writing end, the read loop below would never see the end of the
  // pipe.
  close(ends[1]);
  run_result result;
  if (setup.console != console_kind::broken_pipe) {
    // Gives the program time to fill the pipe and meet writes that would block.
    if (setup.console == console_kind::slow_pipe) usleep(300 * 1000);
    char chunk[65536];
    for (ssize_t got; (got = read(ends[0], chunk, sizeof chunk)) > 0;) {
      result.console.append(chunk, static_cast<std::size_t>(got));
    }
    close(ends[0]);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A program ended by a signal, such as that of the alarm, has no exit status and leaves the -1.
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  // Where the errors were appended elsewhere or closed from the start, this run did not create the
  // file.
  result.errors = read_file(errors_file(dir)).value_or("");
  unlink(errors_file(dir).c_str());
  return result;
}

}  // namespace test
