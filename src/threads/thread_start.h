// Starting a thread, on the systems that have threads: the one call of
// the system that the reading and writing threads need, with a hook that
// lets tests refuse it.
#pragma once

#include <cstdint>
#include <thread>

// Returns true when `thread` runs `work(context)` from now on; false,
// with nothing started, when the system cannot make a thread now (too
// little memory for its stack, a limit on threads or processes). Called
// from the main thread only.
bool start_thread(std::thread& thread, void (*work)(void*), void* context);

// For tests: from now on start_thread refuses the attempts whose bit is
// set in `refused` (bit 0 the next attempt, bit 1 the one after, and so
// on), as a system out of threads would; returns how many attempts were
// made since the previous call.
unsigned refuse_thread_starts(std::uint32_t refused);
