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

// Returns the results of a run that stopped with `status` before the
// filter ran.
run_results stopped(int status) {
  run_results results;
  results.status = status;
  return results;
}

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
        print_message_parts(console, std::string_view(help_utf8.data(), help_utf8.size()),
                            nullptr, 0, {});
      }
      return stopped(what.help_status);
    case command_kind::version:
      print_message(console, version_line, {text_value(ROWCAP_VERSION)});
      return stopped(0);
    case command_kind::run:
      break;
  }

  filter_settings settings;
  settings.keep_form_feeds = what.keep_form_feeds;
  settings.count_characters = what.count_characters;
  const char* input_name = what.input_name;

  // Where not even the buffers of a run on this one thread can be had,
  // it stops without a word more on the console: no file is the cause.
  // The input is opened into what the console guards: from here on,
  // whatever fails, standard error never writes into the input; where it
  // was not opened, which file it is is not known.
  text_reader input;
  file_identity& input_identity = guarded_input(console);
  const bool input_open =
      open_reader(input, input_name, report_device(console).identity, input_identity);
  if (!input_open) {
    if (input.refused == refusal::console_file) {
      return stopped(input_is_console(console, input, input_name));
    }
    return stopped(open_failure(console, input_name, input.error, input.refused));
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
  const std::size_t input_size = std::strlen(input_name);
  const byte_block output_bytes = allocate_bytes(input_size + 2);
  char* const output_name = reinterpret_cast<char*>(output_bytes.get());
  if (output_name == nullptr) {
    close_reader(input);
    return stopped(memory_failure(console));
  }
  output_name[0] = '1';
  std::memcpy(output_name + 1, input_name, input_size + 1);
  text_writer output;
  if (!create_writer(output, output_name, input_identity, report_device(console).identity)) {
    close_reader(input);
    return stopped(open_failure(console, output_name, output.error, output.refused));
  }

  // Threads read ahead and write behind once the data fills whole blocks,
  // so a small file never starts one. Large blocks make hand-overs rare;
  // the console, far smaller than the output, does with less memory.
  if (threads) {
    allow_read_ahead(input);
    allow_write_behind(output, output_behind_block_size);
    // A terminal is written by this thread alone: its device carries the
    // characters a write cuts off. Where the threads cannot each have a
    // processor, the console is written here too: its writes are short
    // next to the output's, and a fourth thread that wakes for them takes
    // the processor from the filter or from the writers.
    if (!console.shown_at_once && usable_processors() > few_processors) {
      allow_write_behind(console.out, console_behind_block_size);
    }
  }

  print_message(console, processing, {text_value(input_name)});
  print_message(console, length_is, {number_value(settings.line_limit)});
  const filter_totals totals = run_filter(input, output, settings, console);
  const bool read_ok = close_reader(input);
  const bool write_ok = close_writer(output);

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
  run_results results = stopped(read_ok && write_ok ? 0 : failure);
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
  console_stream console = open_console(standard_output);
  if (console.out.buffer.bytes == nullptr) return stopped(memory_failure(console));
  run_results results = run_command(what, console, threads);
  flush_writer(console.out);
  if (console_failed(console)) {
    results.status = failure;
    print_failure_line(console, "standard output", error_text(console.out.error));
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
