// A library that a test preloads into the program to make fstat fail, as
// a file system or a kernel may: with EIO, for every descriptor open on
// a file whose path ends in the text of ROWCAP_TEST_FAIL_FSTAT. Every
// other call goes to the C library's fstat.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Returns true when `fd` is open on a path that ends in `suffix`.
bool path_ends_in(int fd, const char* suffix) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[4096];
  const ssize_t size = readlink(link, target, sizeof target - 1);
  if (size <= 0) return false;
  target[size] = '\0';
  const std::size_t length = std::strlen(suffix);
  return static_cast<std::size_t>(size) >= length &&
         std::strcmp(target + size - static_cast<ssize_t>(length), suffix) == 0;
}

}  // namespace

extern "C" int fstat(int fd, struct stat* info) {
  using fstat_function = int (*)(int, struct stat*);
  static const auto real = reinterpret_cast<fstat_function>(dlsym(RTLD_NEXT, "fstat"));
  const char* suffix = std::getenv("ROWCAP_TEST_FAIL_FSTAT");
  if (suffix != nullptr && path_ends_in(fd, suffix)) {
    errno = EIO;
    return -1;
  }
  return real(fd, info);
}
