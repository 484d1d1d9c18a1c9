# The core's sources, named once for every build, folder by folder: the
# seam's own rules (the Windows command line and device names, tested on
# every system) and the sink a writer's bytes may go to instead of a file,
# the streams, the console and the printer, the filter, and the driver. A system's build adds only its back ends, which
# rowcap_back_ends names, and, where it needs one, its runtime or entry.
set(rowcap_system_sources src/system/windows_command_line.cc src/system/windows_device_name.cc
    src/system/byte_sink.cc)
set(rowcap_textio_sources
  src/textio/descriptor.cc
  src/textio/text_reader.cc
  src/textio/text_writer.cc
  src/textio/console.cc
  src/textio/print_message.cc
  src/textio/caret_form.cc
  src/textio/failure_line.cc)
# The filter's table of code point traits is generated in the build from
# the Unicode Character Database that Debian's unicode-data installs.
set(ROWCAP_UNICODE_DATA /usr/share/unicode CACHE PATH
    "The Unicode Character Database the filter's tables are made from (Debian's unicode-data)")
find_package(Python3 COMPONENTS Interpreter REQUIRED)
set(rowcap_unicode_table ${CMAKE_BINARY_DIR}/unicode_traits_table.cc)
set(rowcap_unicode_files
  ${ROWCAP_UNICODE_DATA}/auxiliary/GraphemeBreakProperty.txt ${ROWCAP_UNICODE_DATA}/emoji/emoji-data.txt
  ${ROWCAP_UNICODE_DATA}/EastAsianWidth.txt ${ROWCAP_UNICODE_DATA}/DerivedCoreProperties.txt)
add_custom_command(
  OUTPUT ${rowcap_unicode_table}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/unicode_tables.py ${ROWCAP_UNICODE_DATA}
          ${rowcap_unicode_table}
  DEPENDS ${CMAKE_SOURCE_DIR}/cmake/unicode_tables.py ${rowcap_unicode_files}
  COMMENT "Generating the code point traits from the Unicode Character Database"
  VERBATIM)
set(rowcap_filter_sources src/filter/line_filter.cc src/filter/utf8_start.cc src/filter/clusters.cc
    ${rowcap_unicode_table})
set(rowcap_cli_sources src/cli/driver.cc src/cli/command.cc)
set(rowcap_core_sources ${rowcap_system_sources} ${rowcap_textio_sources}
    ${rowcap_filter_sources} ${rowcap_cli_sources})

# The back ends of each front, each listed once: the seam's system calls
# for every system, and the reading and writing threads, real where the
# system has threads and none where it has not (DOS, the page).
set(rowcap_system_posix src/system/system_posix.cc)
set(rowcap_system_windows src/system/system_windows.cc)
set(rowcap_system_dos src/system/system_dos.cc src/system/dos_errors.cc)
set(rowcap_system_browser src/system/system_browser.cc)
set(rowcap_threads_real src/threads/stream_threads.cc src/threads/block_ring.cc
    src/threads/thread_start.cc)
set(rowcap_threads_none src/threads/stream_threads_none.cc)
# The seam's answer to a test's wish for a failure, in what users get.
set(rowcap_no_seam_faults src/system/seam_faults_none.cc)

# Sets `seam` and `threads` to the back ends of the two fronts that the
# build for `system` (posix, windows, dos or browser) links beside the
# core.
function(rowcap_back_ends seam threads system)
  if(NOT DEFINED rowcap_system_${system})
    message(FATAL_ERROR "No back end of the seam for the system '${system}'")
  endif()
  set(${seam} ${rowcap_system_${system}} PARENT_SCOPE)
  if(system STREQUAL posix OR system STREQUAL windows)
    set(${threads} ${rowcap_threads_real} PARENT_SCOPE)
  else()
    set(${threads} ${rowcap_threads_none} PARENT_SCOPE)
  endif()
endfunction()
