// Starting the reading and writing threads, on the systems that have
// them; a thread that cannot be made is a refusal, not an exception.
#include <atomic>
#include <new>
#include <system_error>

#include "threads/thread_start.h"

namespace {

std::atomic<std::uint32_t> refused_starts{0};  // attempts to refuse, bit 0 the next one
std::atomic<unsigned> attempts{0};             // attempts since refuse_thread_starts

}  // namespace

bool start_thread(std::thread& thread, void (*work)(void*), void* context) {
  const std::uint32_t refused = refused_starts.load(std::memory_order_relaxed);
  refused_starts.store(refused >> 1, std::memory_order_relaxed);
  attempts.fetch_add(1, std::memory_order_relaxed);
  if ((refused & 1) != 0) return false;
  try {
    thread = std::thread(work, context);
  } catch (const std::system_error&) {
    return false;  // EAGAIN: no memory for the stack, or too many threads
  } catch (const std::bad_alloc&) {
    return false;  // the thread's own record could not be had
  }
  return true;
}

unsigned refuse_thread_starts(std::uint32_t refused) {
  refused_starts.store(refused, std::memory_order_relaxed);
  return attempts.exchange(0, std::memory_order_relaxed);
}
