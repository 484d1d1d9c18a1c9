// The page's way into the program: its runner calls rowcap_run with the
// command line, after telling the back end which file the folder holds,
// and the run takes the same steps as the program's on any system. The
// page hears of every change as the run makes it, for its view and its
// report's links, of where each name stands in the report, to show it in
// the encoding it went in, and of the run's results, for its counts: it
// never reads them back out of the report.
#include <emscripten.h>

#include "cli/driver.h"
#include "filter/line_filter.h"
#include "system/system.h"
#include "textio/text_streams.h"

// Tells the page's host of a change: its kind (0 a break, 1 a
// replacement), the byte replaced, and the bytes the output's and the
// console's writers hold and have not yet handed to the host; returns 0
// once the host wants to hear of no more changes of this run.
EM_JS(int, host_change, (int kind, int was, double output_collected, double console_collected), {
  return Module.rowcapHost.change(kind, was, output_collected, console_collected) ? 1 : 0;
});

// Tells the page's host that a name, or another text from outside the
// program, starts (`at_end` 0) or ends (1) in the report, after the bytes
// the console's writer and its line hold and have not yet handed to the
// host: the page shows the name's bytes in the encoding it gave them in.
EM_JS(void, host_name, (int at_end, double console_collected), {
  Module.rowcapHost.name(at_end !== 0, console_collected);
});

// Tells the page's host what the run came to: with `utf8` whether it
// counted characters, and with `mismatch` the line that ended it on
// standard error, if any (0 none, 1 a break fell inside a UTF-8
// character, 2 the start was no UTF-8 text).
EM_JS(void, host_results, (int status, int converted, double breaks, double replacements,
                           double longest, int limit, int utf8, int mismatch), {
  Module.rowcapHost.results = {status, converted: converted !== 0, breaks, replacements, longest, limit,
                               utf8: utf8 !== 0,
                               warning: mismatch === 1 ? "split" : mismatch === 2 ? "not_utf8" : null};
});

namespace {

// Tells the host of a change, and stops listening once it has heard
// enough: the rest of the run goes as fast as the program's.
void tell_change(void*, const change_event& change) {
  if (host_change(change.kind == change_kind::line_break ? 0 : 1, change.was,
                  static_cast<double>(change.output_collected),
                  static_cast<double>(change.console_collected)) == 0) {
    watch_changes(nullptr);
  }
}

// Tells the host where a name stands in the report.
void tell_name(bool at_end, std::size_t console_collected) {
  host_name(at_end ? 1 : 0, static_cast<double>(console_collected));
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE int rowcap_run(int argc, char** argv) {
  watch_changes(tell_change);
  watch_names(tell_name);
  // No threads in the page: every read and write stays on the worker's.
  const run_results results = run_on_standard_output(parse_command_line(argc, argv, slash_question_asks_for_help()), false);
  host_results(results.status, results.converted ? 1 : 0,
               static_cast<double>(results.totals.break_count),
               static_cast<double>(results.totals.replace_count),
               static_cast<double>(results.totals.longest_line), results.line_limit,
               results.counted_characters ? 1 : 0,
               results.mismatch == text_mismatch::split_in_plain_run ? 1
               : results.mismatch == text_mismatch::not_utf8_text   ? 2
                                                                     : 0);
  return results.status;
}

// Returns how many bytes at the start of an input rowcap_start_is_utf8
// looks at.
extern "C" EMSCRIPTEN_KEEPALIVE int rowcap_utf8_start_window() {
  return static_cast<int>(utf8_start_window);
}

// Returns 1 when the `size` bytes at `bytes`, the start of an input (all
// of it, or at least its first rowcap_utf8_start_window bytes), are UTF-8
// text as a run judges it, 0 when not: the page's choice of the way of
// counting for a file.
extern "C" EMSCRIPTEN_KEEPALIVE int rowcap_start_is_utf8(const unsigned char* bytes, int size) {
  utf8_start start;
  look_at_utf8_start(start, bytes, static_cast<std::size_t>(size));
  return utf8_start_is_text(start) ? 1 : 0;
}
