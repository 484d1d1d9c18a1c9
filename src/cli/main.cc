#include "cli/driver.h"

int main(int argc, char* argv[]) {
  prepare_process();
  text_writer console = console_writer(standard_output);
  int status = run_command_line(argc, argv, console);
  // A report that could not be written is a failed run, unless nobody
  // was left to read it.
  flush_writer(console);
  if (console_failed(console)) status = 1;
  return status;
}
