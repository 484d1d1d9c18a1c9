// The start of the DOS program, a .COM file: DOS loads it at offset 100h
// of one 64 KiB segment that holds code, data, heap and stack alike, with
// the command tail at offset 80h. The start code clears the zeroed data,
// runs the static constructors, splits the tail into arguments, calls
// main and ends the process with its status.
#include <cstdint>

#include "dos.h"
// The sizes alone, not the seam's front door: the library headers that it
// brings declare the hooks this runtime defines, in a form of their own.
#include "system/block_sizes.h"

extern "C" {
std::uint16_t dos_stack_top;  // the stack's top, set by the start code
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

// Entry at 100h. DOS gives the program a block of memory that starts at
// its PSP, and may give less than the whole segment that a .COM program
// addresses: the PSP's word at offset 2 is the segment just past that
// block. So before anything is pushed, the stack moves to the block's end
// where that is below where DOS put it. Where the block cannot hold the
// data, the buffers and the stack (`small_memory_need` behind the zeroed
// data), the program says so on standard error and ends with status 1,
// having written nothing but its stack's few bytes inside the block.
// Otherwise the zeroed data is cleared (ES is the program's segment, as
// DS and SS are), the upper half of ESP cleared for the compiled code,
// which addresses the stack with 32-bit registers, and the C++ start
// runs. The need is also left in the program as the symbol
// __memory_need, which the build's size check reads.
extern "C" [[gnu::naked, gnu::section(".startup")]] void _start() {
  asm(R"(
    .globl __memory_need
    .set __memory_need, %c0
    cld
    movw %%sp, %%bp
    movw 2, %%ax
    movw %%cs, %%bx
    subw %%bx, %%ax
    cmpw $0x1000, %%ax
    jae 1f
    shlw $4, %%ax
    cmpw %%ax, %%bp
    jbe 1f
    movw %%ax, %%bp
  1:
    movw %%bp, %%sp
    movzwl %%bp, %%ebp
    movl $__bss_end, %%edx
    addl $__memory_need, %%edx
    cmpl %%ebp, %%edx
    ja 2f
    movw $__bss_start, %%di
    movw $__bss_end, %%cx
    subw %%di, %%cx
    xorw %%ax, %%ax
    rep stosb
    movw %%bp, dos_stack_top
    movzwl %%sp, %%esp
    calll dos_start
  2:
    movw $0x4000, %%ax
    movw $2, %%bx
    movw $(3f - 4f), %%cx
    movw $4f, %%dx
    int $0x21
    movw $0x4C01, %%ax
    int $0x21
  4:
    .ascii "rowcap: Not enough memory\r\n"
  3:
  )" : : "i"(small_memory_need));
}

extern "C" [[noreturn]] void dos_exit(int status) {
  asm volatile("int $0x21" : : "a"(static_cast<unsigned short>(0x4C00 | (status & 0xFF))));
  for (;;) {
  }
}
