// What the DOS program's own runtime offers the rest of it: the end of
// the process, and the top of the stack that the heap must stay below.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// The first byte above the stack, at most the end of the memory that DOS
// gave the program; the heap keeps its stack's size free below it.
extern std::uint16_t dos_stack_top;

// Ends the process with `status` as its exit code (int 21h, 4Ch).
[[noreturn]] void dos_exit(int status);

}
