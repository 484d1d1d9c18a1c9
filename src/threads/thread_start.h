// Starting a thread, on the systems that have threads: the one call of
// the system that the reading and writing threads need. It asks the
// seam's fault hook first, like every other call of the system, so that
// a test can refuse it (seam_call::thread_start).
#pragma once

#include <thread>

// Returns true when `thread` runs `work(context)` from now on; false,
// with nothing started, when the system cannot make a thread now (too
// little memory for its stack, a limit on threads or processes). Called
// from the main thread only.
bool start_thread(std::thread& thread, void (*work)(void*), void* context);
