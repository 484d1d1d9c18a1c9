# The core's sources, named once for every build: the filter, the streams
# and the console printer, and the driver. A system's build adds only its
# back ends (the system calls and the reading and writing threads) and,
# where it needs one, its runtime.
set(rowcap_textio_sources
  src/textio/text_reader.cc
  src/textio/text_writer.cc
  src/textio/print_message.cc
  src/textio/terminal_charset.cc
  src/textio/command_line.cc
  src/textio/device_name.cc
  src/textio/failure_line.cc)
set(rowcap_filter_sources src/filter/line_filter.cc src/filter/utf8_start.cc)
set(rowcap_cli_sources src/cli/driver.cc src/cli/command.cc src/cli/line_limit.cc)
set(rowcap_core_sources ${rowcap_textio_sources} ${rowcap_filter_sources} ${rowcap_cli_sources})
