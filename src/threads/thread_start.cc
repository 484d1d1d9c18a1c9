// Starting the reading and writing threads, on the systems that have
// them; a thread that cannot be made is a refusal, not an exception.
#include <new>
#include <system_error>

#include "threads/thread_start.h"

#include "system/seam_faults.h"

bool start_thread(std::thread& thread, void (*work)(void*), void* context) {
  if (injected_failure(seam_call::thread_start) != 0) return false;
  try {
    thread = std::thread(work, context);
  } catch (const std::system_error&) {
    return false;  // EAGAIN: no memory for the stack, or too many threads
  } catch (const std::bad_alloc&) {
    return false;  // the thread's own record could not be had
  }
  return true;
}
