// The page's way into the program: its worker calls rowcap_run with the
// command line, after telling the back end which file the folder holds,
// and the run takes the same steps as the program's on any system.
#include <emscripten.h>

#include "cli/driver.h"
#include "system/system.h"

extern "C" EMSCRIPTEN_KEEPALIVE int rowcap_run(int argc, char** argv) {
  // No threads in the page: every read and write stays on the worker's.
  return run_on_standard_output(parse_command_line(argc, argv, slash_question_asks_for_help()), false);
}
