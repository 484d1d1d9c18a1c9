// The parts of a C and C++ runtime that the program calls, for a 16-bit
// DOS program in one segment: memory functions, a heap between the data
// and the stack, and the few library hooks that headers refer to.
#include <cstddef>
#include <cstdint>

#include "system/dos/dos.h"
// The sizes alone, not the seam's front door: the library headers that it
// brings declare the hooks this runtime defines, in a form of their own.
#include "system/block_sizes.h"

extern "C" {
extern char __bss_end[];

void* memcpy(void* to, const void* from, std::size_t size) {
  auto* d = static_cast<unsigned char*>(to);
  const auto* s = static_cast<const unsigned char*>(from);
  while (size-- > 0) *d++ = *s++;
  return to;
}

void* memmove(void* to, const void* from, std::size_t size) {
  auto* d = static_cast<unsigned char*>(to);
  const auto* s = static_cast<const unsigned char*>(from);
  if (d < s) {
    while (size-- > 0) *d++ = *s++;
  } else {
    while (size-- > 0) d[size] = s[size];
  }
  return to;
}

void* memset(void* to, int value, std::size_t size) {
  auto* d = static_cast<unsigned char*>(to);
  while (size-- > 0) *d++ = static_cast<unsigned char>(value);
  return to;
}

int memcmp(const void* a, const void* b, std::size_t size) {
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  for (; size > 0; --size, ++x, ++y) {
    if (*x != *y) return *x < *y ? -1 : 1;
  }
  return 0;
}

void* memchr(const void* from, int value, std::size_t size) {
  const auto* s = static_cast<const unsigned char*>(from);
  for (; size > 0; --size, ++s) {
    if (*s == static_cast<unsigned char>(value)) return const_cast<unsigned char*>(s);
  }
  return nullptr;
}

std::size_t strlen(const char* text) {
  std::size_t size = 0;
  while (text[size] != '\0') ++size;
  return size;
}

int strcmp(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
}

char* strchr(const char* text, int c) {
  for (;; ++text) {
    if (*text == static_cast<char>(c)) return const_cast<char*>(text);
    if (*text == '\0') return nullptr;
  }
}

// The heap: from the end of the zeroed data up to the stack, whose size
// is kept free below its top. The program takes its few buffers once and
// gives them back at the end, so a block given back is reused only when
// it was the last one taken.
namespace {
std::uintptr_t heap_top = 0;  // the first free byte
std::uintptr_t last_taken = 0;  // where the last block taken starts
}

void* malloc(std::size_t size) {
  if (heap_top == 0) heap_top = in_heap_steps(reinterpret_cast<std::uintptr_t>(__bss_end));
  const std::uintptr_t start = heap_top;
  if (size > 0xFFFF) return nullptr;
  const std::uintptr_t end = start + in_heap_steps(size);
  if (end + small_stack_size > dos_stack_top) return nullptr;
  heap_top = end;
  last_taken = start;
  return reinterpret_cast<void*>(start);
}

void free(void* block) {
  if (block != nullptr && reinterpret_cast<std::uintptr_t>(block) == last_taken) {
    heap_top = last_taken;
    last_taken = 0;
  }
}

[[noreturn]] void abort() { dos_exit(3); }

void __cxa_pure_virtual() { dos_exit(3); }

int __cxa_atexit(void (*)(void*), void*, void*) { return 0; }  // the process never returns
void* __dso_handle = nullptr;
}

// What a library header calls where a check fails; the program's inputs
// never get there, and with no exceptions the process ends.
namespace std {
[[noreturn]] void __throw_out_of_range_fmt(const char*, ...) { dos_exit(3); }
[[noreturn]] void __throw_length_error(const char*) { dos_exit(3); }
[[noreturn]] void __throw_logic_error(const char*) { dos_exit(3); }
}  // namespace std
