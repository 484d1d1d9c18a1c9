#include "fault_plan.h"

#include <atomic>

namespace {

// The members of seam_call, the last of which is console_write.
constexpr int calls = static_cast<int>(seam_call::console_write) + 1;

std::atomic<int> planned_call{-1};     // the call that is to fail; -1 for none
std::atomic<unsigned> planned_use{0};  // at which use
std::atomic<int> planned_error{0};     // with which system error
std::atomic<unsigned> counted[calls];  // the uses of each call since the plan

}  // namespace

int injected_failure(seam_call call) {
  const int which = static_cast<int>(call);
  const unsigned use = counted[which].fetch_add(1) + 1;
  if (planned_call.load() != which || use != planned_use.load()) return 0;
  return planned_error.load();
}

namespace test {

void plan_failure(seam_call call, unsigned nth, int system_error) {
  planned_call.store(-1);
  for (std::atomic<unsigned>& count : counted) count.store(0);
  planned_use.store(nth);
  planned_error.store(system_error);
  planned_call.store(static_cast<int>(call));
}

void clear_failures() {
  planned_call.store(-1);
  for (std::atomic<unsigned>& count : counted) count.store(0);
}

unsigned uses_of(seam_call call) { return counted[static_cast<int>(call)].load(); }

}  // namespace test
