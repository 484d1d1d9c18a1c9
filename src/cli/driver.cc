#include "cli/driver.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "cli/messages.h"
#include "system/system.h"
#include "textio/failure_line.h"

namespace {

constexpr int failure = 1;

// Prints the help text.
void print_help(console_stream& console) {
  print_message(console, help_purpose);
  print_message(console, help_usage);
  print_message(console, help_program);
  print_message(console, help_file);
  print_message(console, help_len);
  print_message(console, help_flag);
  print_message(console, help_output);
}

// Returns the words of `cause`, with the system's `error`, as the line
// on standard error gives them.
std::string_view cause_words(run_cause cause, int error) {
  switch (cause) {
    case run_cause::system_error:
      break;
    case run_cause::input_file:
      return "is the input file";
    case run_cause::console_file:
      return "is the file the console is written to";
    case run_cause::no_read_permission:
      return "grants nobody read permission";
    case run_cause::read_only:
      return "is read-only";
    case run_cause::directory:
      return "is a directory";
    case run_cause::device:
      return "is a device, not a file";
    case run_cause::stream_name:
      return "holds a colon, which would name a hidden stream of another file";
    case run_cause::not_unicode:
      return "is not valid Unicode";
    case run_cause::length_is_zero:
      return " is 0 once taken modulo 65536";
    case run_cause::length_has_no_digits:
      return " has no digits";
    case run_cause::output_folder_missing:
      return "its folder does not exist: the output's name puts 1 before the whole path";
    case run_cause::no_such_option:
      return "no such option";
    // The lines that end a run whose text and way of counting do not
    // match; the status stays as it is.
    case run_cause::split_in_plain_run:
      return "a line break fell inside a UTF-8 character; --utf8 counts characters";
    case run_cause::not_utf8_text:
      return "not UTF-8 text; --utf8 counted bytes 80h to BFh as no column";
  }
  return error_text(error);
}

// Returns the cause of a failed open: the guard's own refusal, or the
// system's error.
run_cause open_cause(refusal why) {
  static_assert(static_cast<int>(run_cause::input_file) == static_cast<int>(refusal::input_file) &&
                    static_cast<int>(run_cause::not_unicode) == static_cast<int>(refusal::not_unicode),
                "each refusal is the cause of its own value");
  return static_cast<run_cause>(why);
}

// Notes the line on standard error that `told` is, in `results`, where a
// front may hear of it: the small program, which nothing watches, has no
// room for it.
void note_cause(run_results& results, const told_cause& told) {
  if constexpr (causes_noted) {
    if (results.cause_count < most_told_causes) results.causes[results.cause_count++] = told;
  }
}

// Tells a failure on standard error, once the console's own message has
// gone out before it, and notes it in `results`. A standard error that
// writes into the input file gets nothing.
void explain(console_stream& console, run_results& results, std::string_view name,
             const told_cause& told, bool console_line_open = false) {
  flush_writer(console.out);
  // A line length stands inside its cause's sentence.
  print_failure_line(console, name, cause_words(told.cause, told.error), console_line_open,
                     told.subject == cause_subject::length ? "the line length " : "");
  note_cause(results, told);
}

// Returns the exit status of a run that memory ran out for: no file is
// the cause, so standard error tells the cause alone, and the console
// nothing more.
int memory_failure(console_stream& console, run_results& results) {
  flush_writer(console.out);
  print_failure_cause(console, error_text(ENOMEM));
  note_cause(results, {cause_subject::run, run_cause::system_error, ENOMEM});
  return failure;
}

// Returns the exit status of a failed open of `name`, `subject` of the
// run: E1 on the console and the cause on standard error. An output
// whose folder is not there is told why that folder was looked for: the
// input opened, and the 1 goes before its whole path, not before its
// file's name.
int open_failure(console_stream& console, run_results& results, cause_subject subject,
                 const char* name, int error, refusal why) {
  if (error == ENOMEM) return memory_failure(console, results);
  print_message(console, open_failed, {text_value(name)});
  const bool folder_missing =
      subject == cause_subject::output && why == refusal::none && (error == ENOENT || error == ENOTDIR);
  explain(console, results, name,
          {subject, folder_missing ? run_cause::output_folder_missing : open_cause(why), error});
  return failure;
}

// Returns the exit status of an input that the console is written into:
// not a byte of the console may reach it, so what the console holds is
// dropped and it takes no more. Standard error gets the cause, unless it
// writes into the input as well.
int input_is_console(console_stream& console, run_results& results, const text_reader& input,
                     const char* name) {
  discard_console(console);
  explain(console, results, name, {cause_subject::input, open_cause(input.refused), input.error});
  return failure;
}

// Returns the exit status of an output `name` that `output` could not be
// made for, the input closed: E1 and the cause, but nothing at all where
// standard error writes to the `standard_output` that was refused, which
// no report may reach.
int output_failure(console_stream& console, run_results& results, text_reader& input,
                   const text_writer& output, const char* name, bool standard_output) {
  close_reader(input);
  if (standard_output && output.refused == refusal::console_file) {
    discard_console(console);
    return failure;
  }
  return open_failure(console, results,
                      standard_output ? cause_subject::standard_output : cause_subject::output, name,
                      output.error, output.refused);
}

// Returns the results of a run that stopped with `status` before the
// filter ran. Kept out of line: each copy of it fills the whole record,
// and the small DOS program counts every byte.
[[gnu::noinline]] run_results stopped(int status) {
  run_results results;
  results.status = status;
  return results;
}

// A writer of recorded findings hands on whole records only: its buffer
// and the blocks it writes behind hold a whole number of them.
static_assert(!findings_recorded || (finding_block_size % sizeof(finding_record) == 0 &&
                                     console_behind_block_size % sizeof(finding_record) == 0),
              "a check's buffers hold whole records of its findings");

// The exit status of a check whose text would be changed.
constexpr int needs_changes = 2;

// The names that the report and standard error give a filter's streams.
constexpr const char* filter_input_name = "-";
constexpr const char* filter_output_name = "standard output";

// Tells standard error of each option that stands after the file's name,
// where it is no option: the run goes on as its arguments read.
void tell_misplaced_options(const console_stream& console, const command& what) {
  for (int i = 0; i < what.after_file_count; ++i) {
    if (is_option(what.after_file[i])) {
      print_failure_line(console, what.after_file[i],
                         "options come before the file's name; it was not used");
    }
  }
}

// The streams of a run that passed its checks.
struct run_streams {
  text_reader input;       // the file to convert, or standard input
  byte_block output_name;  // the output's name: "1" and the input's, with its NUL
  const char* output_shown = filter_output_name;  // the output's name as the report gives it
  text_writer output;      // the file of that name, standard output, or a check's dropped text
  text_writer findings;    // a check's lines, or the records of its findings, on their way to standard error
};

// What a check writes on standard error as the filter tells it of each
// change: one line for each input line that gets a break, one for each
// replaced byte.
struct finding_watch {
  text_writer* lines;             // the lines, on their way to standard error
  console_stream* console;        // the report, flushed before each line where they share a screen or a file
  finding_lines form;             // what the lines are made of: the file's name as given, the line length, standard error
  std::int64_t last_long_line = 0;  // the last input line told as too long
  bool in_order = false;          // each line goes out at once, after the report before it
  bool into_report = false;       // each line goes out through the report's stream, which writes where standard error does
};

// Returns true, to hear of every change, once the line of a change that
// a check found is written.
bool note_finding(void* context, const change_event& change) {
  finding_watch& watch = *static_cast<finding_watch*>(context);
  if (change.kind == change_kind::line_break) {
    if (change.line_number == watch.last_long_line) return true;
    watch.last_long_line = change.line_number;
  }
  const bool long_line = change.kind == change_kind::line_break;
  const finding what = long_line ? finding::long_line : finding::control_byte;
  if (errors_redirectable && watch.into_report) {
    // Standard error writes where the report does: the line takes its
    // place among the report's lines, and costs no write of its own.
    put_finding_line(watch.console->out, *watch.console, watch.form.name, change.line_number, what,
                     long_line ? watch.form.limit : change.was);
    return true;
  }
  if (watch.in_order) flush_writer(watch.console->out);
  // A record is all this thread makes of a finding, where they are
  // recorded: its line is composed as it is written out.
  if constexpr (findings_recorded) {
    put_finding(*watch.lines, change.line_number, what, change.was);
  } else {
    put_finding_line(*watch.lines, *watch.console, watch.form.name, change.line_number, what,
                     long_line ? watch.form.limit : change.was);
  }
  if (watch.in_order) flush_writer(*watch.lines);
  return true;
}

// The sink of a check's output, which no file gets: it takes every byte
// and keeps none.
int drop_output(void*, const unsigned char*, std::size_t) { return 0; }

// What the filter's run came to, once its streams were closed.
struct filter_run {
  filter_totals totals;   // what the filter did
  bool read_ok = false;   // every read of the input succeeded
  bool write_ok = false;  // every write of the output, and its close, succeeded
  int lines_error = 0;    // a check's lines: the errno of the write to standard error that failed, or 0
};

// Lets the pipes that a filter reads, and writes where it writes its
// text, hold more, once its streams have passed their guards: the
// programs beside it then wait for it far less often.
void widen_filter_pipes(const command& what) {
  widen_pipe(standard_input, filter_pipe_size);
  if (!what.check_only) widen_pipe(standard_output, filter_pipe_size);
}

// Returns 0 once `streams` are open for the run that `what` asks for, or
// the exit status of a run that stops before the filter, the console and
// standard error told why: the input cannot be opened or is the file the
// console writes to, the length is bad, memory runs out, or the output
// cannot be made; the lines on standard error are noted in `results`.
// The input is `input_name` as the report gives it; a filter reads
// standard input and writes standard output, and a check writes no file
// but its lines for standard error.
int open_streams(const command& what, const char* input_name, console_stream& console,
                 run_streams& streams, run_results& results) {
  // Where not even the buffers of a run on this one thread can be had,
  // it stops without a word more on the console: no file is the cause.
  // The input is opened into what the console guards: from here on,
  // whatever fails, standard error never writes into the input; where it
  // was not opened, which file it is is not known.
  text_reader& input = streams.input;
  file_identity& input_identity = guarded_input(console);
  const bool input_open =
      open_reader(input, what.filter ? nullptr : input_name, report_device(console).identity,
                  input_identity);
  tell_misplaced_options(console, what);
  if (!input_open) {
    if (input.refused == refusal::console_file) {
      return input_is_console(console, results, input, input_name);
    }
    return open_failure(console, results, cause_subject::input, input_name, input.error,
                        input.refused);
  }
  // A filter's standard output is taken at once, so that no report, not
  // even that of a bad length, lands in the output.
  text_writer& output = streams.output;
  if (what.filter && !what.check_only &&
      !create_writer(output, nullptr, input_identity, report_device(console).identity)) {
    return output_failure(console, results, input, output, filter_output_name, true);
  }
  if (filter_pipes_widened && what.filter) widen_filter_pipes(what);
  if (what.line_limit == 0) {
    close_reader(input);
    print_message(console, bad_length);
    explain(console, results, what.length_text,
            {cause_subject::length, has_length_digits(what.length_text)
                                        ? run_cause::length_is_zero
                                        : run_cause::length_has_no_digits},
            true);
    return failure;
  }
  // A check drops the text and collects its lines for standard error
  // instead, in buffers of their own (block_sizes.h).
  if (what.check_only) {
    // Its text is dropped: the spans of it are not even copied.
    output.discards = true;
    if (!open_sink_writer(output, byte_sink{drop_output, nullptr}, dropped_block_size) ||
        !open_sink_writer(streams.findings, standard_error_sink(console), finding_block_size)) {
      close_reader(input);
      return memory_failure(console, results);
    }
    return 0;
  }
  if (what.filter) return 0;
  const std::size_t input_size = std::strlen(input_name);
  // The name is made in a block of this step's own, so that a checked
  // copy knows the block's size, and handed to the streams after.
  byte_block name_bytes = allocate_bytes(input_size + 2);
  char* const output_name = reinterpret_cast<char*>(name_bytes.get());
  if (output_name == nullptr) {
    close_reader(input);
    return memory_failure(console, results);
  }
  output_name[0] = '1';
  std::memcpy(output_name + 1, input_name, input_size + 1);
  streams.output_name = std::move(name_bytes);
  streams.output_shown = output_name;
  if (!create_writer(output, output_name, input_identity, report_device(console).identity)) {
    return output_failure(console, results, input, output, output_name, false);
  }
  return 0;
}

// Returns what the filter made of the open `streams` under `settings`,
// the console told first which file it converts, `input_name`, on which
// length; the streams are closed after it. A check (`check_only`) hears
// of each change, to write its line. With `threads`, threads may read
// ahead and write behind.
filter_run run_streams_through_filter(run_streams& streams, const char* input_name,
                                      filter_settings settings, bool check_only,
                                      console_stream& console, bool threads) {
  text_reader& input = streams.input;
  text_writer& output = streams.output;
  const bool into_report = errors_redirectable && check_only && errors_into_report(console);
  finding_watch watch{.lines = &streams.findings, .console = &console,
                      .form = {console.devices.get(), input_name, settings.line_limit},
                      .in_order = check_only && !into_report && errors_among_report(console),
                      .into_report = into_report};
  if (check_only) {
    settings.watch = {note_finding, &watch};
    // Where findings are recorded, the writer of the lines takes their
    // records, before it has taken a byte, and composes each line from
    // the watch's form as it writes them out; it is closed here, while
    // the watch lasts.
    if constexpr (findings_recorded) streams.findings.sink = finding_line_sink(watch.form);
  }

  // Threads read ahead and write behind once the data fills whole blocks,
  // so a small file never starts one. Large blocks make hand-overs rare;
  // the console, far smaller than the output, does with less memory.
  if (threads) {
    allow_read_ahead(input);
    if (!check_only) allow_write_behind(output, output_behind_block_size);
    // A terminal is written by this thread alone: its device carries the
    // characters a write cuts off. A report that a check's lines are
    // written among goes out before each of them. Where the threads
    // cannot each have a processor, the console is written here too: its
    // writes are short next to the output's, and a thread more that
    // wakes for them takes the processor from the filter or from the
    // writers. A check's lines are composed from their records where they
    // are written: a thread of their own takes that work off the filter
    // on any number of processors, and a check has no output to write.
    if (!console.shown_at_once && !watch.in_order) {
      if (usable_processors() > few_processors) {
        allow_write_behind(console.out, console_behind_block_size);
      }
      if (check_only) allow_write_behind(streams.findings, console_behind_block_size);
    }
  }

  print_message(console, processing, {text_value(input_name)});
  print_message(console, length_is, {number_value(settings.line_limit)});
  filter_run run;
  run.totals = run_filter(input, output, settings, console);
  run.read_ok = close_reader(input);
  run.write_ok = close_writer(output);
  if (check_only) {
    flush_writer(console.out);
    if (!close_writer(streams.findings)) run.lines_error = streams.findings.error;
  }
  return run;
}

// Fills in `results` with the filter's `run` on `streams` under
// `settings`, once the console has its totals and, with standard error,
// every failure of the input named `input_name` and of the output, and a
// text whose characters the way of counting did not fit.
void report_totals(console_stream& console, const run_streams& streams, const char* input_name,
                   const command& what, const filter_settings& settings, const filter_run& run,
                   run_results& results) {
  const filter_totals& totals = run.totals;
  const char* const output_name = streams.output_shown;
  print_message(console, made,
                {number_value(totals.break_count), number_value(totals.replace_count)});
  print_message(console, longest, {number_value(totals.longest_line)});
  if (!run.read_ok) print_message(console, read_failed, {text_value(input_name)});
  if (!run.write_ok) print_message(console, write_failed, {text_value(output_name)});
  if (!run.read_ok) {
    explain(console, results, input_name,
            {cause_subject::input, run_cause::system_error, streams.input.error});
  }
  if (!run.write_ok) {
    explain(console, results, output_name,
            {what.filter ? cause_subject::standard_output : cause_subject::output,
             run_cause::system_error, streams.output.error});
  }
  // A text whose characters the way of counting did not fit: said last.
  if (totals.fit != text_fit::fits) {
    explain(console, results, input_name,
            {cause_subject::input, totals.fit == text_fit::not_utf8_text ? run_cause::not_utf8_text
                                                                         : run_cause::split_in_plain_run});
  }
  // A check whose lines could not all be written (standard error on a
  // full disk) fails: its status would vouch for findings nobody can
  // read. A reader of them that went away, as `2>&1 | head` leaves it,
  // took all it wanted.
  // A report on standard error too (`--check -`) has failed with them,
  // and tells the cause itself once it is flushed.
  const bool lines_lost =
      errors_redirectable && run.lines_error != 0 && !reader_went_away(run.lines_error);
  if (lines_lost && !console.out.failed) {
    explain(console, results, "standard error",
            {cause_subject::standard_output, run_cause::system_error, run.lines_error});
  }
  const bool changes = totals.break_count > 0 || totals.replace_count > 0;
  results.status = !run.read_ok || !run.write_ok || lines_lost ? failure
                   : what.check_only && changes               ? needs_changes
                                                              : 0;
  results.converted = true;
  results.totals = totals;
  results.line_limit = settings.line_limit;
  results.counted_characters = settings.count_characters;
  results.counted_cells = settings.count_cells;
}

}  // namespace

run_results run_command(const command& what, console_stream& console, bool threads,
                        const run_watchers& watchers) {
  console.watch_names = watchers.names;
  // The banner waits in the console's buffer until the input has been
  // compared with the console; a terminal, which shows it at once, is
  // never a file that could be the input.
  static_assert(banner.size <= console_block_size, "the console's buffer holds the banner");
  // The version is told alone, as other programs tell theirs; a text
  // value never takes print_message's fast path, which the small DOS
  // program has no room to copy here.
  if (what.kind == command_kind::version) {
    print_message_parts(console, std::string_view(version_line.bytes, version_line.size),
                        version_line.cut, version_line.placeholders, {text_value(ROWCAP_VERSION)});
    if constexpr (clusters_known) print_message(console, unicode_line, {text_value(unicode_version)});
    return stopped(0);
  }
  print_message(console, banner);
  // A terminal that cannot be shown the texts in its own character set
  // hears why, once, rather than seeing them otherwise without a word.
  if (const char* const notice = report_device(console).charset_notice; notice != nullptr) {
    print_failure_cause(console, notice);
  }
  switch (what.kind) {
    case command_kind::help:
      print_help(console);
      // Only the help asked for tells of the options: too few arguments
      // print the help as it always was. They have no placeholders:
      // printed without a copy of print_message's fast path for their
      // size, which the small DOS program has no room for.
      if (what.help_status == 0) {
        print_message_parts(console, std::string_view(help_options.data(), help_options.size()),
                            nullptr, 0, {});
        if constexpr (clusters_known) print_message(console, help_width);
      }
      return stopped(what.help_status);
    case command_kind::unknown_option:
      // Nothing is opened: the option may have been meant to keep a file
      // from being written.
      {
        run_results results;
        explain(console, results, what.input_name, {cause_subject::option, run_cause::no_such_option});
        results.status = failure;
        return results;
      }
    case command_kind::version:  // told above
    case command_kind::run:
      break;
  }

  // A program without the Unicode tables cannot count cells.
  if (!clusters_known && what.count_cells) {
    flush_writer(console.out);
    print_failure_cause(console, "--width needs Unicode tables, which this program has no room for; "
                                 "--utf8 counts code points");
    return stopped(failure);
  }

  run_results results;
  run_streams streams;
  const char* const input_name = what.filter ? filter_input_name : what.input_name;
  if (const int status = open_streams(what, input_name, console, streams, results); status != 0) {
    results.status = status;
    return results;
  }
  filter_settings settings;
  settings.keep_form_feeds = what.keep_form_feeds;
  settings.count_characters = what.count_characters;
  settings.count_cells = what.count_cells;
  settings.line_limit = what.line_limit;
  settings.watch = watchers.changes;
  const filter_run run = run_streams_through_filter(streams, input_name, settings, what.check_only,
                                                   console, threads);
  report_totals(console, streams, input_name, what, settings, run, results);
  return results;
}

run_results run_on_standard_output(const command& what, bool threads,
                                   const run_watchers& watchers) {
  // A filter's report goes to standard error, so that none of it enters
  // the text on standard output.
  const bool filter = what.kind == command_kind::run && what.filter;
  console_stream console = open_console(filter ? standard_error : standard_output);
  if (console.out.buffer.bytes == nullptr) {
    run_results results;
    memory_failure(console, results);
    return results;
  }
  run_results results = run_command(what, console, threads, watchers);
  flush_writer(console.out);
  if (console_failed(console)) {
    results.status = failure;
    print_failure_line(console, filter ? "standard error" : "standard output",
                       error_text(console.out.error));
    note_cause(results, {cause_subject::standard_output, run_cause::system_error, console.out.error});
  }
  return results;
}

int run_process(int argc, char* argv[], bool threads) {
  prepare_process();
  char** arguments = argv;
  if (program_arguments(argc, arguments) != 0) {
    // Standard error alone is told, as for a console without memory.
    console_stream console = open_console(standard_output);
    run_results results;
    return memory_failure(console, results);
  }
  return run_on_standard_output(parse_command_line(argc, arguments, slash_question_asks_for_help()), threads)
      .status;
}
