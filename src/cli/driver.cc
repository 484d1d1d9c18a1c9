#include "cli/driver.h"

#include <cerrno>
#include <cstring>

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

// The lines on standard error that end a run whose text and way of
// counting do not match; the status stays as it is.
constexpr std::string_view split_in_plain_run =
    "a line break fell inside a UTF-8 character; --utf8 counts characters";
constexpr std::string_view not_utf8_text =
    "not UTF-8 text; --utf8 counted bytes 80h to BFh as no column";

// Returns the cause of a failed open as the standard-error line gives
// it: the guard's own reason, or the system's text for its error.
std::string_view open_cause(int error, refusal why) {
  switch (why) {
    case refusal::none:
      break;
    case refusal::input_file:
      return "is the input file";
    case refusal::console_file:
      return "is the file the console is written to";
    case refusal::no_read_permission:
      return "grants nobody read permission";
    case refusal::read_only:
      return "is read-only";
    case refusal::directory:
      return "is a directory";
    case refusal::device:
      return "is a device, not a file";
    case refusal::stream_name:
      return "holds a colon, which would name a hidden stream of another file";
    case refusal::not_unicode:
      return "is not valid Unicode";
  }
  return error_text(error);
}

// Tells a failure on standard error, once the console's own message has
// gone out before it. A standard error that writes into the input file
// gets nothing.
void explain(console_stream& console, std::string_view name, std::string_view cause,
             bool console_line_open = false) {
  flush_writer(console.out);
  print_failure_line(console, name, cause, console_line_open);
}

// Returns the exit status of a run that memory ran out for: no file is
// the cause, so standard error tells the cause alone, and the console
// nothing more.
int memory_failure(console_stream& console) {
  flush_writer(console.out);
  print_failure_cause(console, error_text(ENOMEM));
  return failure;
}

// Returns the exit status of a failed open of `name`: E1 on the console
// and the cause on standard error.
int open_failure(console_stream& console, const char* name, int error, refusal why) {
  if (error == ENOMEM) return memory_failure(console);
  print_message(console, open_failed, {text_value(name)});
  explain(console, name, open_cause(error, why));
  return failure;
}

// Returns the exit status of an input that the console is written into:
// not a byte of the console may reach it, so what the console holds is
// dropped and it takes no more. Standard error gets the cause, unless it
// writes into the input as well.
int input_is_console(console_stream& console, const text_reader& input, const char* name) {
  discard_console(console);
  explain(console, name, open_cause(input.error, input.refused));
  return failure;
}

// Returns the exit status of an output `name` that `output` could not be
// made for, the input closed: E1 and the cause, but nothing at all where
// standard error writes to the `standard_output` that was refused, which
// no report may reach.
int output_failure(console_stream& console, text_reader& input, const text_writer& output,
                   const char* name, bool standard_output) {
  close_reader(input);
  if (standard_output && output.refused == refusal::console_file) {
    discard_console(console);
    return failure;
  }
  return open_failure(console, name, output.error, output.refused);
}

// Returns the results of a run that stopped with `status` before the
// filter ran.
run_results stopped(int status) {
  run_results results;
  results.status = status;
  return results;
}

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

// What a check writes on standard error as the filter tells it of each
// change: one line for each input line that gets a break, one for each
// replaced byte.
struct finding_watch {
  text_writer* lines;             // the lines, on their way to standard error
  console_stream* console;        // the report, flushed before each line where they share a screen or a file
  std::string_view name;          // the file's name as given
  std::int64_t limit = 0;         // the line length
  std::int64_t last_long_line = 0;  // the last input line told as too long
  bool in_order = false;          // each line goes out at once, after the report before it
};

// Writes the line of a change that a check found.
void note_finding(void* context, const change_event& change) {
  finding_watch& watch = *static_cast<finding_watch*>(context);
  if (change.kind == change_kind::line_break) {
    if (change.line_number == watch.last_long_line) return;
    watch.last_long_line = change.line_number;
  }
  if (watch.in_order) flush_writer(watch.console->out);
  const bool long_line = change.kind == change_kind::line_break;
  put_finding_line(*watch.lines, *watch.console, watch.name, change.line_number,
                   long_line ? finding::long_line : finding::control_byte,
                   long_line ? watch.limit : change.was);
  if (watch.in_order) flush_writer(*watch.lines);
}

// The sink of a check's output, which no file gets: it takes every byte
// and keeps none.
int drop_output(void*, const unsigned char*, std::size_t) { return 0; }

}  // namespace

run_results run_command(const command& what, console_stream& console, bool threads) {
  // The banner waits in the console's buffer until the input has been
  // compared with the console; a terminal, which shows it at once, is
  // never a file that could be the input.
  static_assert(banner.size <= console_block_size, "the console's buffer holds the banner");
  print_message(console, banner);
  // A terminal that cannot be shown the texts in its own character set
  // hears why, once, rather than seeing them otherwise without a word.
  if (const char* const notice = report_device(console).charset_notice; notice != nullptr) {
    print_failure_cause(console, notice);
  }
  switch (what.kind) {
    case command_kind::help:
      print_help(console);
      // Only the help asked for tells of the option: too few arguments
      // print the help as it always was. It has no placeholders: printed
      // without a copy of print_message's fast path for its size, which
      // the small DOS program has no room for.
      if (what.help_status == 0) {
        print_message_parts(console, std::string_view(help_options.data(), help_options.size()),
                            nullptr, 0, {});
      }
      return stopped(what.help_status);
    case command_kind::version:
      print_message(console, version_line, {text_value(ROWCAP_VERSION)});
      return stopped(0);
    case command_kind::unknown_option:
      // Nothing is opened: the option may have been meant to keep a file
      // from being written.
      explain(console, what.input_name, "no such option");
      return stopped(failure);
    case command_kind::run:
      break;
  }

  filter_settings settings;
  settings.keep_form_feeds = what.keep_form_feeds;
  settings.count_characters = what.count_characters;
  const char* input_name = what.filter ? filter_input_name : what.input_name;

  // Where not even the buffers of a run on this one thread can be had,
  // it stops without a word more on the console: no file is the cause.
  // The input is opened into what the console guards: from here on,
  // whatever fails, standard error never writes into the input; where it
  // was not opened, which file it is is not known.
  text_reader input;
  file_identity& input_identity = guarded_input(console);
  const bool input_open =
      open_reader(input, what.filter ? nullptr : input_name, report_device(console).identity,
                  input_identity);
  tell_misplaced_options(console, what);
  if (!input_open) {
    if (input.refused == refusal::console_file) {
      return stopped(input_is_console(console, input, input_name));
    }
    return stopped(open_failure(console, input_name, input.error, input.refused));
  }
  // A filter's standard output is taken at once, so that no report, not
  // even that of a bad length, lands in the output.
  text_writer output;
  const char* output_name = filter_output_name;
  if (what.filter && !what.check_only &&
      !create_writer(output, nullptr, input_identity, report_device(console).identity)) {
    return stopped(output_failure(console, input, output, output_name, true));
  }
  settings.line_limit = what.line_limit;
  if (settings.line_limit == 0) {
    close_reader(input);
    print_message(console, bad_length);
    explain(console, what.length_text,
            has_length_digits(what.length_text) ? "is no line length: it is 0 once taken modulo 65536"
                                                : "is no line length: it has no digits",
            true);
    return stopped(failure);
  }
  // The output of a file, "1" + its name; a check writes none: it drops
  // the text and collects its lines for standard error instead, in
  // buffers of their own (block_sizes.h).
  byte_block output_bytes;
  text_writer findings;
  if (what.check_only) {
    // Its text is dropped: the spans of it are not even copied.
    output.discards = true;
    if (!open_sink_writer(output, byte_sink{drop_output, nullptr}, dropped_block_size) ||
        !open_sink_writer(findings, standard_error_sink(console), finding_block_size)) {
      close_reader(input);
      return stopped(memory_failure(console));
    }
  } else if (!what.filter) {
    const std::size_t input_size = std::strlen(input_name);
    output_bytes = allocate_bytes(input_size + 2);
    char* const name = reinterpret_cast<char*>(output_bytes.get());
    if (name == nullptr) {
      close_reader(input);
      return stopped(memory_failure(console));
    }
    name[0] = '1';
    std::memcpy(name + 1, input_name, input_size + 1);
    output_name = name;
    if (!create_writer(output, output_name, input_identity, report_device(console).identity)) {
      return stopped(output_failure(console, input, output, output_name, false));
    }
  }
  finding_watch watch{.lines = &findings, .console = &console, .name = input_name,
                      .limit = what.line_limit,
                      .in_order = what.check_only && errors_among_report(console)};
  if (what.check_only) settings.watch = {note_finding, &watch};

  // Threads read ahead and write behind once the data fills whole blocks,
  // so a small file never starts one. Large blocks make hand-overs rare;
  // the console, far smaller than the output, does with less memory.
  if (threads) {
    allow_read_ahead(input);
    if (!what.check_only) allow_write_behind(output, output_behind_block_size);
    // A terminal is written by this thread alone: its device carries the
    // characters a write cuts off. A report that a check's lines are
    // written among goes out before each of them.
    if (!console.shown_at_once && !watch.in_order) {
      allow_write_behind(console.out, console_behind_block_size);
      if (what.check_only) allow_write_behind(findings, console_behind_block_size);
    }
  }

  print_message(console, processing, {text_value(input_name)});
  print_message(console, length_is, {number_value(settings.line_limit)});
  const filter_totals totals = run_filter(input, output, settings, console);
  const bool read_ok = close_reader(input);
  const bool write_ok = close_writer(output);
  if (what.check_only) {
    flush_writer(console.out);
    close_writer(findings);
  }

  print_message(console, made,
                {number_value(totals.break_count), number_value(totals.replace_count)});
  print_message(console, longest, {number_value(totals.longest_line)});
  if (!read_ok) print_message(console, read_failed, {text_value(input_name)});
  if (!write_ok) print_message(console, write_failed, {text_value(output_name)});
  if (!read_ok) explain(console, input_name, error_text(input.error));
  if (!write_ok) explain(console, output_name, error_text(output.error));
  // A text whose characters the way of counting did not fit: said last.
  const std::string_view mismatch =
      settings.count_characters ? (totals.start_is_valid_utf8 ? "" : not_utf8_text)
      : totals.split_character && totals.start_is_utf8 ? split_in_plain_run
                                                       : "";
  if (!mismatch.empty()) explain(console, input_name, mismatch);
  const bool changes = totals.break_count > 0 || totals.replace_count > 0;
  run_results results = stopped(!read_ok || !write_ok       ? failure
                                : what.check_only && changes ? needs_changes
                                                             : 0);
  results.converted = true;
  results.totals = totals;
  results.line_limit = settings.line_limit;
  results.counted_characters = settings.count_characters;
  results.mismatch = mismatch.empty()              ? text_mismatch::none
                     : settings.count_characters ? text_mismatch::not_utf8_text
                                                 : text_mismatch::split_in_plain_run;
  return results;
}

run_results run_on_standard_output(const command& what, bool threads) {
  // A filter's report goes to standard error, so that none of it enters
  // the text on standard output.
  const bool filter = what.kind == command_kind::run && what.filter;
  console_stream console = open_console(filter ? standard_error : standard_output);
  if (console.out.buffer.bytes == nullptr) return stopped(memory_failure(console));
  run_results results = run_command(what, console, threads);
  flush_writer(console.out);
  if (console_failed(console)) {
    results.status = failure;
    print_failure_line(console, filter ? "standard error" : "standard output",
                       error_text(console.out.error));
  }
  return results;
}

int run_process(int argc, char* argv[], bool threads) {
  prepare_process();
  char** arguments = argv;
  if (program_arguments(argc, arguments) != 0) {
    // Standard error alone is told, as for a console without memory.
    console_stream console = open_console(standard_output);
    return memory_failure(console);
  }
  return run_on_standard_output(parse_command_line(argc, arguments, slash_question_asks_for_help()), threads)
      .status;
}
