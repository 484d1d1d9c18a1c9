// FAULTS.COM, a test program: the DOS program with the tests' plan of
// failures linked in instead of the hook that never fails. Its first
// three words name the call of the seam that is to fail, at which use,
// and with which DOS error code; the words after them are the program's
// own command line.
//
//   FAULTS CALL USE CODE FILE LEN [S]
//
// CALL is a call's name as plan_named_failure takes it. Status 2 and no
// run when the first words are not such a plan.
#include <cstdint>

#include "cli/driver.h"
#include "fault_plan.h"

namespace {

// Returns the decimal number `text`, or 0 when it is none.
unsigned number_of(const char* text) {
  unsigned value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + static_cast<unsigned>(*text - '0');
  return *text == '\0' ? value : 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  constexpr int plan_words = 3;
  if (argc <= plan_words) return 2;
  const unsigned use = number_of(argv[2]);
  const unsigned code = number_of(argv[3]);
  if (use == 0 || code == 0 || code > UINT16_MAX) return 2;
  if (!test::plan_named_failure(argv[1], use, static_cast<int>(code))) return 2;
  // The program's name stands before its own words, as it did before the
  // plan's.
  argv[plan_words] = argv[0];
  return run_process(argc - plan_words, argv + plan_words);
}
