// The page's core for its tests: the tests' plan of failures linked in
// instead of the hook that never fails, and a way in for the test to set
// it before a run.
#include <emscripten.h>

#include "fault_plan.h"

// Plans the failure of the call named `call_name` at its use `nth`, with
// the errno `error`: returns 1, or 0 for a name that no call has.
extern "C" EMSCRIPTEN_KEEPALIVE int rowcap_plan_failure(const char* call_name, unsigned nth,
                                                        int error) {
  return test::plan_named_failure(call_name, nth, error) ? 1 : 0;
}
