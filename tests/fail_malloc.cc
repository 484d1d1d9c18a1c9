// A library that a test preloads into the program to make one request
// for memory fail, as on a system that has run out of it: the call of
// malloc, calloc or realloc numbered ROWCAP_TEST_FAIL_MALLOC, counted
// from the start of main, gives null with ENOMEM. When that call comes,
// the file named by ROWCAP_TEST_FAILED_MARK is made, so that a test
// knows that its number was not past the program's last request.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>

extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* memory, std::size_t size);

namespace {

using main_function = int (*)(int, char**, char**);

main_function real_main = nullptr;
std::atomic<bool> counting{false};     // main has started
unsigned long planned = 0;             // the request that fails; 0 for none
std::atomic<unsigned long> requests{0};  // requests since main started

// Returns true when this request is the one to fail, marking it.
bool fails_now() {
  if (!counting.load(std::memory_order_relaxed) || planned == 0) return false;
  if (requests.fetch_add(1) + 1 != planned) return false;
  if (const char* mark = std::getenv("ROWCAP_TEST_FAILED_MARK"); mark != nullptr) {
    const int fd = open(mark, O_WRONLY | O_CREAT, 0644);
    if (fd >= 0) close(fd);
  }
  errno = ENOMEM;
  return true;
}

// The program's main, with the requests counted from its start.
int counted_main(int argc, char** argv, char** environment) {
  if (const char* nth = std::getenv("ROWCAP_TEST_FAIL_MALLOC"); nth != nullptr) {
    planned = std::strtoul(nth, nullptr, 10);
  }
  counting.store(true);
  return real_main(argc, argv, environment);
}

}  // namespace

extern "C" void* malloc(std::size_t size) { return fails_now() ? nullptr : __libc_malloc(size); }

extern "C" void* calloc(std::size_t count, std::size_t size) {
  return fails_now() ? nullptr : __libc_calloc(count, size);
}

extern "C" void* realloc(void* memory, std::size_t size) {
  return fails_now() ? nullptr : __libc_realloc(memory, size);
}

extern "C" int __libc_start_main(main_function main, int argc, char** argv, void (*init)(),
                                 void (*fini)(), void (*rtld_fini)(), void* stack_end) {
  using start_function = int (*)(main_function, int, char**, void (*)(), void (*)(),
                                 void (*)(), void*);
  const auto real = reinterpret_cast<start_function>(dlsym(RTLD_NEXT, "__libc_start_main"));
  real_main = main;
  return real(counted_main, argc, argv, init, fini, rtld_fini, stack_end);
}
