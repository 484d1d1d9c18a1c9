// The program's answers to the seam's questions: no call ever fails at a
// test's wish, and the system answers every read.
#include "system/seam_faults.h"

int injected_failure(seam_call) { return 0; }

bool injected_read(int, unsigned char*, std::size_t, std::size_t&, int&) { return false; }
