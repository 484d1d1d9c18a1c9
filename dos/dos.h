// What the DOS program's own runtime offers the rest of it: the end of
// the process and the memory left between the data and the stack.
#pragma once

#include <cstddef>

extern "C" {

// Ends the process with `status` as its exit code (int 21h, 4Ch).
[[noreturn]] void dos_exit(int status);

}
