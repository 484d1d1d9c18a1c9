// The start of the DOS program, a .COM file: DOS loads it at offset 100h
// of one 64 KiB segment that holds code, data, heap and stack alike, with
// the command tail at offset 80h. The start code clears the zeroed data,
// runs the static constructors, splits the tail into arguments, calls
// main and ends the process with its status.
#include <cstdint>

#include "dos.h"

extern "C" {
extern void (*__init_array_start[])();
extern void (*__init_array_end[])();
int main(int argc, char* argv[]);
[[noreturn]] void dos_start();
}

namespace {

constexpr int most_arguments = 64;  // a 127-byte tail holds no more
char tail[128];                     // the command tail, split in place
char program_name[] = "ROWCAP";     // argv[0]: DOS before 3.0 gives no name
char* arguments[most_arguments + 2];

// Returns true when `c` separates arguments in a command tail.
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Returns the count of arguments split out of the command tail.
int split_tail() {
  const volatile unsigned char* psp_tail = reinterpret_cast<const volatile unsigned char*>(0x80);
  unsigned length = psp_tail[0];
  if (length > 127) length = 127;
  for (unsigned i = 0; i < length; ++i) tail[i] = static_cast<char>(psp_tail[1 + i]);
  tail[length] = '\0';
  int count = 0;
  arguments[count++] = program_name;
  char* at = tail;
  while (*at != '\0' && *at != '\r' && count <= most_arguments) {
    while (is_blank(*at)) *at++ = '\0';
    if (*at == '\0' || *at == '\r') break;
    arguments[count++] = at;
    while (*at != '\0' && *at != '\r' && !is_blank(*at)) ++at;
  }
  *at = '\0';
  arguments[count] = nullptr;
  return count;
}

}  // namespace

extern "C" [[noreturn]] void dos_start() {
  for (void (**f)() = __init_array_start; f != __init_array_end; ++f) (*f)();
  const int argc = split_tail();
  dos_exit(main(argc, arguments));
}

// Entry at 100h: the zeroed data cleared (ES is the program's segment, as
// DS and SS are), the upper half of ESP cleared for the compiled code,
// which addresses the stack with 32-bit registers.
asm(".section .startup,\"ax\",@progbits\n"
    ".globl _start\n"
    "_start:\n"
    "  cld\n"
    "  movw $__bss_start, %di\n"
    "  movw $__bss_end, %cx\n"
    "  subw %di, %cx\n"
    "  xorw %ax, %ax\n"
    "  rep stosb\n"
    "  movzwl %sp, %esp\n"
    "  calll dos_start\n"
    "  .text\n");

extern "C" [[noreturn]] void dos_exit(int status) {
  asm volatile("int $0x21" : : "a"(static_cast<unsigned short>(0x4C00 | (status & 0xFF))));
  for (;;) {
  }
}
