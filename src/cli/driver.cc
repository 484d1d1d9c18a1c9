#include "cli/driver.h"

#include <cerrno>
#include <cstring>

#include "cli/messages.h"
#include "filter/line_filter.h"

namespace {

constexpr int failure = 1;

// The blocks that the write-behind threads of the output and of the
// console get.
constexpr std::size_t output_thread_block = 256 * 1024;
constexpr std::size_t console_thread_block = 64 * 1024;

// Returns the exit status of a run stopped by the help text.
int print_help(text_writer& console) {
  print_message(console, help_purpose);
  print_message(console, help_usage);
  print_message(console, help_program);
  print_message(console, help_file);
  print_message(console, help_len);
  print_message(console, help_flag);
  print_message(console, help_output);
  return failure;
}

// Returns true when the flag argument asks to keep form feeds; only the
// last of exactly three arguments counts as the flag.
bool wants_form_feeds(int argc, char* const argv[]) {
  return argc == 4 && (argv[3][0] == 's' || argv[3][0] == 'S');
}

}  // namespace

int run_command_line(int argc, char* const argv[], text_writer& console, bool threads) {
  print_message(console, banner);
  if (argc < 3) return print_help(console);

  filter_settings settings;
  settings.keep_form_feeds = wants_form_feeds(argc, argv);
  const char* input_name = argv[1];

  // Where not even the buffers of a run on this one thread can be had,
  // it stops without a word more: no file is the cause.
  text_reader input;
  if (!open_reader(input, input_name, console.identity)) {
    if (input.error == ENOMEM) return failure;
    print_message(console, open_failed, {text_value(input_name)});
    return failure;
  }
  settings.line_limit = to_line_limit(argv[2]);
  if (settings.line_limit == 0) {
    close_reader(input);
    print_message(console, bad_length);
    return failure;
  }
  const std::size_t input_size = std::strlen(input_name);
  const byte_block output_bytes = allocate_bytes(input_size + 2);
  char* const output_name = reinterpret_cast<char*>(output_bytes.get());
  if (output_name == nullptr) {
    close_reader(input);
    return failure;
  }
  output_name[0] = '1';
  std::memcpy(output_name + 1, input_name, input_size + 1);
  text_writer output;
  if (!create_writer(output, output_name, input, console)) {
    close_reader(input);
    if (output.error == ENOMEM) return failure;
    print_message(console, open_failed, {text_value(output_name)});
    return failure;
  }

  // Threads read ahead and write behind once the data fills whole blocks,
  // so a small file never starts one. Large blocks make hand-overs rare;
  // the console, far smaller than the output, does with less memory.
  if (threads) {
    input.may_read_ahead = true;
    output.write_behind_block = output_thread_block;
    if (!console.flush_each_message) console.write_behind_block = console_thread_block;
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
  return read_ok && write_ok ? 0 : failure;
}

int run_process(int argc, char* argv[], bool threads) {
  prepare_process();
  // Without memory even for the arguments or the report, nothing is said.
  char** arguments = program_arguments(argc, argv);
  if (arguments == nullptr) return failure;
  text_writer console = console_writer(standard_output);
  if (console.buffer == nullptr) return failure;
  int status = run_command_line(argc, arguments, console, threads);
  flush_writer(console);
  if (console_failed(console)) status = failure;
  return status;
}
