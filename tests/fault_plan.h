// The tests' plan of failures for the system calls: a call of the seam
// fails at a chosen use with a chosen system error, which the back end
// then handles as the system's own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "system/seam_faults.h"

namespace test {

// From now on, the `nth` use of `call` (counted from 1, from this plan
// on) fails with the system's own error `system_error`: an errno on
// POSIX systems, a Windows error code on Windows. One call is planned at
// a time; every other use goes on as usual.
void plan_failure(seam_call call, unsigned nth, int system_error);

// From now on, the uses of `call` whose bit is set in `uses` fail with
// `system_error`: bit 0 the first use from this plan on, bit 1 the second,
// and so on.
void plan_failures(seam_call call, std::uint32_t uses, int system_error);

// Plans as plan_failure does the call named `call_name` (open_input,
// open_output, output_checks, read, write, close, thread_start or
// console_write), for the test programs of systems whose tests drive
// them from outside; returns false, planning nothing, for another name.
bool plan_named_failure(const char* call_name, unsigned nth, int system_error);

// Ends the plan: no call fails at a test's wish any more.
void clear_failures();

// Returns how many times `call` was used since the plan was made.
unsigned uses_of(seam_call call);

// Who answers the reads of a descriptor in the system's stead: a
// function that puts at most `size` bytes into `into` and returns 0 with
// their count in `got` (0 at the end), or an error, as read_file_bytes
// does.
struct read_answerer {
  int (*read)(void* context, unsigned char* into, std::size_t size, std::size_t& got) =
      nullptr;              // the answer to each read
  void* context = nullptr;  // handed to `read`
};

// Returns a descriptor number, open on no file, whose reads `answerer`
// answers from now on, until stop_answering; -1 when as many are already
// answered as the plan holds (16).
int answer_reads(read_answerer answerer);

// Leaves the reads of `fd`, which answer_reads gave, to the system again.
void stop_answering(int fd);

// Ends the plan when it goes out of scope.
struct planned_failure {
  planned_failure(seam_call call, unsigned nth, int system_error) {
    plan_failure(call, nth, system_error);
  }
  ~planned_failure() { clear_failures(); }
  planned_failure(const planned_failure&) = delete;
  planned_failure& operator=(const planned_failure&) = delete;
};

}  // namespace test
