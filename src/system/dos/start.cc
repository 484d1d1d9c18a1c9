// The start of the DOS program, a .COM file: DOS loads it at offset 100h
// of one 64 KiB segment that holds code, data, heap and stack alike, with
// the command tail at offset 80h. The start code clears the zeroed data,
// runs the static constructors, splits the tail into arguments, calls
// main and ends the process with its status.
#include <cstdint>

#include "system/dos/dos.h"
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
// addresses. Two things say where that block ends: its memory control
// block, the paragraph just below the PSP, whose word at offset 3 is the
// block's size in paragraphs, and the PSP's word at offset 2, the
// segment just past the memory the program may use. A parent that loads
// the program without running it can shrink the block afterwards and
// leave that word stale, and a word at or below the program's own
// segment gives it no memory at all; so the smaller of the two ends is
// taken, and a word at or below the segment counts as no memory.
//
// Before anything is pushed, the stack moves to the control block's end
// where that is below where DOS put it, so that even a refusal pushes its
// few bytes inside the block, though a block cut shorter than the
// program's own file puts them on its loaded code or data, which a
// refusal no longer needs; and never below the room kept behind the
// start code's message (only a block cut shorter than the start code
// ends there), so that they land on no part of the PSP that DOS reads
// when the program ends, nor on the code and message of the refusal.
// Interrupts stay off until the stack has moved: the stack that DOS gave
// may lie past the block, and an interrupt pushes its frame there.
// Where the memory cannot hold the data, the buffers and the stack
// (`small_memory_need` behind the zeroed data), the program says so on
// standard error and ends with status 1, having written nothing but its
// stack's few bytes inside the block. Otherwise the stack moves on to the
// end that the word gives, where that is lower, the zeroed data is
// cleared (ES is the program's segment, as DS and SS are), the upper half
// of ESP cleared for the compiled code, which addresses the stack with
// 32-bit registers, and the C++ start runs. The need is also left in the program as the symbol
// __memory_need, the stack's share of it as __stack_reserve and the other
// shares as __reader_share and the like, which the build's size check
// and the tests read.
extern "C" [[gnu::naked, gnu::section(".startup")]] void _start() {
  asm(R"(
    .globl __memory_need
    .set __memory_need, %c0
    .globl __stack_reserve
    .set __stack_reserve, %c1
    .globl __reader_share, __writer_share, __console_share, __devices_share, __name_share
    .globl __heap_alignment
    .set __reader_share, %c2
    .set __writer_share, %c3
    .set __console_share, %c4
    .set __name_share, %c5
    .set __heap_alignment, %c6
    .set __devices_share, %c7
    # Lowers BP to the end of a block of \paragraphs paragraphs (a
    # register other than BX) where that end lies below BP.
    .macro lower_stack_top paragraphs
    cmpw $0x1000, \paragraphs
    jae 9f
    shlw $4, \paragraphs
    cmpw \paragraphs, %%bp
    jbe 9f
    movw \paragraphs, %%bp
  9:
    .endm
    cli
    cld
    movw %%sp, %%bp
    movw %%cs, %%bx
    decw %%bx
    movw %%bx, %%es
    movw %%es:3, %%ax
    incw %%bx
    movw %%bx, %%es
    lower_stack_top %%ax
    cmpw $6f, %%bp
    jae 5f
    movw $6f, %%bp
  5:
    movw %%bp, %%sp
    sti
    movw 2, %%ax
    subw %%bx, %%ax
    jbe 2f
    lower_stack_top %%ax
    movzwl %%bp, %%ebp
    movl $__bss_end, %%edx
    addl $__memory_need, %%edx
    cmpl %%ebp, %%edx
    ja 2f
    movw %%bp, %%sp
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
    # The stack's lowest top: room for what the refusal's two calls push,
    # a DOS that saves every register on the caller's stack included.
    .balign 2
    .skip 32
  6:
  )" : : "i"(small_memory_need), "i"(small_stack_size), "i"(small_reader_share),
        "i"(small_writer_share), "i"(small_console_share), "i"(small_name_share),
        "i"(small_heap_alignment), "i"(small_devices_share));
}

extern "C" [[noreturn]] void dos_exit(int status) {
  asm volatile("int $0x21" : : "a"(static_cast<unsigned short>(0x4C00 | (status & 0xFF))));
  for (;;) {
  }
}
