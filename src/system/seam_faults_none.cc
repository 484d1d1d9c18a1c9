// The program's answer to the seam's question: no call ever fails at a
// test's wish.
#include "system/seam_faults.h"

int injected_failure(seam_call) { return 0; }
