#include <unistd.h>

#include <clocale>

#include "cli/driver.h"

int main(int argc, char* argv[]) {
  prepare_process();
  // Only the terminal's character set is taken from the locale.
  std::setlocale(LC_CTYPE, "");
  text_writer console = console_writer(STDOUT_FILENO);
  const int status = run_command_line(argc, argv, console);
  flush_writer(console);
  return status;
}
