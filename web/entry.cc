// The page's way into the program: its runner calls rowcap_run with the
// command line, after telling the back end which file the folder holds,
// and the run takes the same steps as the program's on any system. The
// page hears of every change as the run makes it, for its view and its
// report's links, and of the run's results, for its counts: it never
// reads them back out of the report.
#include <emscripten.h>

#include "cli/driver.h"
#include "system/system.h"

// Tells the page's host of a change: its kind (0 a break, 1 a
// replacement), the byte replaced, and the bytes the output's and the
// console's writers hold and have not yet handed to the host; returns 0
// once the host wants to hear of no more changes of this run.
EM_JS(int, host_change, (int kind, int was, double output_collected, double console_collected), {
  return Module.rowcapHost.change(kind, was, output_collected, console_collected) ? 1 : 0;
});

// Tells the page's host what the run came to.
EM_JS(void, host_results, (int status, int converted, double breaks, double replacements,
                           double longest, int limit), {
  Module.rowcapHost.results = {status, converted: converted !== 0, breaks, replacements, longest, limit};
});

namespace {

// Tells the host of a change, and stops listening once it has heard
// enough: the rest of the run goes as fast as the program's.
void tell_change(const change_event& change) {
  if (host_change(change.kind == change_kind::line_break ? 0 : 1, change.was,
                  static_cast<double>(change.output_collected),
                  static_cast<double>(change.console_collected)) == 0) {
    watch_changes(nullptr);
  }
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE int rowcap_run(int argc, char** argv) {
  watch_changes(tell_change);
  // No threads in the page: every read and write stays on the worker's.
  const run_results results = run_on_standard_output(parse_command_line(argc, argv, slash_question_asks_for_help()), false);
  host_results(results.status, results.converted ? 1 : 0,
               static_cast<double>(results.totals.break_count),
               static_cast<double>(results.totals.replace_count),
               static_cast<double>(results.totals.longest_line), results.line_limit);
  return results.status;
}
