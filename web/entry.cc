// The page's way into the program: its runner calls rowcap_run with the
// command line, after telling the back end which file the folder holds,
// and the run takes the same steps as the program's on any system. The
// run's watchers tell the page of every change as the run makes it, for
// its view and its report's links, and of where each name stands in the
// report, to show it in the encoding it went in; the run's results give
// its counts and the key of each line it wrote on standard error, which
// the page says in its own words: it never reads them back out of the
// report. The host's side of each call here is declared in web/run/host.js.
#include <emscripten.h>

#include <cerrno>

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

// Tells the page's host of a line the run wrote on standard error: the
// keys of what it is about and of its cause, and the cause's words as the
// line gives them (ASCII, each NUL-ended).
EM_JS(void, host_cause, (const char* subject, const char* cause, const char* words), {
  Module.rowcapHost.cause(UTF8ToString(subject), UTF8ToString(cause), UTF8ToString(words));
});

// Tells the page's host what the run came to: with `utf8` whether it
// counted characters, with `cells` whether it counted their cells
// (--width), and with `fit` the key of the way the text and the
// way of counting did not fit (NUL-ended), or null where they did.
EM_JS(void, host_results, (int status, int converted, double breaks, double replacements,
                           double longest, int limit, int utf8, int cells, const char* fit), {
  Module.rowcapHost.results = {status, converted: converted !== 0, breaks, replacements, longest, limit,
                               utf8: utf8 !== 0, width: cells !== 0, fit: fit ? UTF8ToString(fit) : null};
});

namespace {

// The system errors a run in the page may meet, each with a key of its
// own: those of the page's back end and its host, of memory, and of the
// failures the tests plan. Any other is told by the key "system_error".
struct error_key {
  int error;        // the errno
  const char* key;  // its key
};
constexpr error_key error_keys[] = {
    {ENOENT, "ENOENT"}, {EISDIR, "EISDIR"}, {ENAMETOOLONG, "ENAMETOOLONG"},
    {EIO, "EIO"},       {ENOMEM, "ENOMEM"}, {EACCES, "EACCES"},
    {ENOSPC, "ENOSPC"}, {EBADF, "EBADF"},   {EEXIST, "EEXIST"},
};

// Returns the key of `cause`, with the system's `error` for system_error.
const char* cause_key(run_cause cause, int error) {
  switch (cause) {
    case run_cause::system_error:
      break;
    case run_cause::input_file:
      return "input_file";
    case run_cause::console_file:
      return "console_file";
    case run_cause::no_read_permission:
      return "no_read_permission";
    case run_cause::read_only:
      return "read_only";
    case run_cause::directory:
      return "directory";
    case run_cause::device:
      return "device";
    case run_cause::stream_name:
      return "stream_name";
    case run_cause::not_unicode:
      return "not_unicode";
    case run_cause::length_is_zero:
      return "length_is_zero";
    case run_cause::length_has_no_digits:
      return "length_has_no_digits";
    case run_cause::output_folder_missing:
      return "output_folder_missing";
    case run_cause::no_such_option:
      return "no_such_option";
    case run_cause::split_in_plain_run:
      return "split_in_plain_run";
    case run_cause::not_utf8_text:
      return "not_utf8_text";
  }
  for (const error_key& known : error_keys) {
    if (known.error == error) return known.key;
  }
  return "system_error";
}

// Returns the key of `subject`.
const char* subject_key(cause_subject subject) {
  switch (subject) {
    case cause_subject::run:
      break;
    case cause_subject::input:
      return "input";
    case cause_subject::output:
      return "output";
    case cause_subject::length:
      return "length";
    case cause_subject::standard_output:
      return "standard_output";
    case cause_subject::option:
      return "option";
  }
  return "run";
}

// Returns the key of the way `fit` says the text and the way of counting
// did not fit, the key of the cause its line gives; null where they fit.
const char* fit_key(text_fit fit) {
  switch (fit) {
    case text_fit::fits:
      break;
    case text_fit::split_in_plain_run:
      return cause_key(run_cause::split_in_plain_run, 0);
    case text_fit::not_utf8_text:
      return cause_key(run_cause::not_utf8_text, 0);
  }
  return nullptr;
}

// Tells the host of a change; returns false once it has heard enough:
// the rest of the run goes as fast as the program's.
bool tell_change(void*, const change_event& change) {
  return host_change(change.kind == change_kind::line_break ? 0 : 1, change.was,
                     static_cast<double>(change.output_collected),
                     static_cast<double>(change.console_collected)) != 0;
}

// Tells the host where a name stands in the report.
void tell_name(bool at_end, std::size_t console_collected) {
  host_name(at_end ? 1 : 0, static_cast<double>(console_collected));
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE int rowcap_run(int argc, char** argv) {
  // No threads in the page: every read and write stays on the worker's.
  const run_results results = run_on_standard_output(
      parse_command_line(argc, argv, slash_question_asks_for_help()), false, {{tell_change, nullptr}, tell_name});
  for (unsigned char i = 0; i < results.cause_count; ++i) {
    const told_cause& told = results.causes[i];
    const run_cause cause = told.cause;
    host_cause(subject_key(told.subject), cause_key(cause, told.error),
               cause == run_cause::system_error ? error_text(told.error) : "");
  }
  host_results(results.status, results.converted ? 1 : 0,
               static_cast<double>(results.totals.break_count),
               static_cast<double>(results.totals.replace_count),
               static_cast<double>(results.totals.longest_line), results.line_limit,
               results.counted_characters ? 1 : 0, results.counted_cells ? 1 : 0,
               fit_key(results.totals.fit));
  return results.status;
}

// Returns the key of the cause `index` of those a run in the page may
// tell, counted from 0 over every cause and then every system error with
// a key of its own, or null past the last: the page has words for each.
extern "C" EMSCRIPTEN_KEEPALIVE const char* rowcap_cause_key(int index) {
  constexpr int causes = static_cast<int>(run_cause::not_utf8_text) + 1;
  if (index >= 0 && index < causes) return cause_key(static_cast<run_cause>(index), 0);
  const int error = index - causes;
  if (error >= 0 && error < static_cast<int>(sizeof error_keys / sizeof error_keys[0])) {
    return error_keys[error].key;
  }
  return nullptr;
}

// Returns how many bytes at the start of an input rowcap_start_is_utf8
// looks at.
extern "C" EMSCRIPTEN_KEEPALIVE int rowcap_utf8_start_window() {
  return static_cast<int>(utf8_start_window);
}

// Returns 1 when the `size` bytes at `bytes`, the start of an input (all
// of it, or at least its first rowcap_utf8_start_window bytes), are UTF-8
// text as a run judges it, or break no rule of UTF-8 and begin with its
// byte order mark, which an editor writes only into UTF-8 text; 0 when
// not: the page's choice of the way of counting for a file. A plain run
// keeps its own rule, in which the mark is one character among others.
extern "C" EMSCRIPTEN_KEEPALIVE int rowcap_start_is_utf8(const unsigned char* bytes, int size) {
  utf8_start start;
  look_at_utf8_start(start, bytes, static_cast<std::size_t>(size));
  const bool marked = size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
  return utf8_start_is_text(start) || (marked && utf8_start_is_valid(start)) ? 1 : 0;
}
