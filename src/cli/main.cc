#include <unistd.h>

#include "cli/driver.h"

int main(int argc, char* argv[]) {
  prepare_process();
  text_writer console = console_writer(STDOUT_FILENO);
  const int status = run_command_line(argc, argv, console);
  flush_writer(console);
  return status;
}
