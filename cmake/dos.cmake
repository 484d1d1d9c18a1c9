# The DOS build: ROWCAP.COM from the same rules as every other build, with
# the DOS back ends (system calls through int 21h, no threads) and a small
# runtime of its own (src/system/dos/), and its tests under DOSBox.
set(CMAKE_BUILD_TYPE MinSizeRel CACHE STRING "" FORCE)
find_program(OBJCOPY_PROGRAM objcopy REQUIRED)

# Adds the DOS program `com` (a .COM file in the build folder) built as
# the target `target` from the sources after them and the DOS runtime:
# the flat program is made only when it fits its one segment with the
# buffers it takes and its stack.
function(add_dos_program target com)
  add_executable(${target} ${ARGN} src/system/dos/start.cc src/system/dos/runtime.cc src/system/dos/int64.cc)
  target_include_directories(${target} PRIVATE src)
  target_compile_definitions(${target} PRIVATE ROWCAP_VERSION="${PROJECT_VERSION}" ROWCAP_SMALL_MEMORY)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic $<$<BOOL:${ROWCAP_WERROR}>:-Werror>)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${target}.elf SUFFIX "" LINK_DEPENDS
                        ${CMAKE_SOURCE_DIR}/src/system/dos/com.ld)
  # Every compile removes the program first: a build that stops anywhere
  # leaves none older than its sources.
  set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
                        "sh;${CMAKE_SOURCE_DIR}/cmake/dos_compile.sh;${CMAKE_BINARY_DIR}/${com}")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DELF=${target}.elf -DCOM=${com} -DOBJCOPY=${OBJCOPY_PROGRAM}
            -P ${CMAKE_SOURCE_DIR}/cmake/dos_fits.cmake
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    VERBATIM)
endfunction()

# The start code calls main, as a C runtime's start code does.
set_source_files_properties(src/system/dos/start.cc PROPERTIES COMPILE_OPTIONS -Wno-main)
rowcap_back_ends(seam_back_end threads_back_end dos)
add_dos_program(rowcap_dos ROWCAP.COM src/cli/main.cc ${rowcap_core_sources} ${seam_back_end}
  ${threads_back_end} ${rowcap_no_seam_faults})

if(ROWCAP_TESTS)
  enable_testing()
  # The tests' own DOS programs: one runs a program in a small memory
  # block below a pattern, one writes the screen's text to a file.
  add_dos_program(dos_loader LOADER.COM tests/dos/loader.cc)
  add_dos_program(dos_screen SCREEN.COM tests/dos/screen.cc)
  # The program with the tests' plan of failures, which its first words
  # set: a failed read, write or close driven under DOSBox.
  add_dos_program(dos_faults FAULTS.COM tests/dos/fault_main.cc ${rowcap_core_sources}
    ${seam_back_end} ${threads_back_end} tests/fault_plan.cc)
  target_include_directories(dos_faults PRIVATE tests)
  find_program(DOSBOX_PROGRAM dosbox)
  # The program built for this machine, to require the same bytes from
  # both.
  include(cmake/host_program.cmake)
  # The programs that the tests below run must be as new as their
  # sources; where one is not, the tests that run it do not run and fail.
  add_test(NAME dos_programs_current
           COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/dos/dos_current_test.py ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
  set_tests_properties(dos_programs_current PROPERTIES FIXTURES_SETUP dos_programs)
  if(DOSBOX_PROGRAM)
    add_test(NAME dos_end_to_end
             COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/dos/dos_test.py ${DOSBOX_PROGRAM}
                     ${CMAKE_BINARY_DIR}/ROWCAP.COM ${host_program})
    set_tests_properties(dos_end_to_end PROPERTIES TIMEOUT 300)
    # The DOS batch examples of the README and the manuals.
    if(host_program)
      add_test(NAME documents_examples_in_dos
               COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/doc_examples_test.py dos ${DOSBOX_PROGRAM}
                       ${CMAKE_BINARY_DIR} ${host_program}
                       ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/README.ru.md
                       ${CMAKE_SOURCE_DIR}/man/rowcap.1 ${CMAKE_SOURCE_DIR}/man/ru/rowcap.1)
      set_tests_properties(documents_examples_in_dos PROPERTIES TIMEOUT 300)
    endif()
    # In blocks of memory smaller than a segment, beside a pattern block.
    add_test(NAME dos_small_memory
             COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/dos/dos_memory_test.py ${DOSBOX_PROGRAM} ${CMAKE_BINARY_DIR})
    # What the screen shows, and standard error in a file.
    add_test(NAME dos_screen
             COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/dos/dos_screen_test.py ${DOSBOX_PROGRAM} ${CMAKE_BINARY_DIR})
    add_test(NAME dos_check_and_filter
             COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/dos/dos_check_pipe_test.py ${DOSBOX_PROGRAM}
                     ${CMAKE_BINARY_DIR})
    # A failed read, write and close, through FAULTS.COM's plan.
    add_test(NAME dos_seam_faults
             COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/dos/dos_fault_test.py ${DOSBOX_PROGRAM} ${CMAKE_BINARY_DIR})
    # How deep the stack goes on the deepest paths, against its reserve.
    add_test(NAME dos_stack_depth
             COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/dos/dos_stack_test.py ${DOSBOX_PROGRAM} ${CMAKE_BINARY_DIR})
    # The program's size and memory, as the documents give them.
    add_test(NAME documents_dos_figures
             COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/doc_figures_test.py dos ${CMAKE_BINARY_DIR})
    set_tests_properties(dos_small_memory dos_screen dos_check_and_filter dos_seam_faults dos_stack_depth
                         PROPERTIES TIMEOUT 300)
    set_tests_properties(dos_end_to_end dos_small_memory dos_screen dos_check_and_filter dos_seam_faults
                         dos_stack_depth PROPERTIES
                         FIXTURES_REQUIRED dos_programs)
  else()
    add_test(NAME dos_end_to_end COMMAND sh -c "echo 'dosbox is missing: apt-get install dosbox'; exit 1")
  endif()
  # The size check must stop a program whose blocks would not fit, saying
  # what does not fit, and a block of nothing must stop the build with its
  # reason; neither leaves a ROWCAP.COM, not even one an earlier build
  # made: a copy of the sources is built with each such size.
  add_test(NAME dos_size_check_stops_a_program_too_large
           COMMAND sh ${CMAKE_SOURCE_DIR}/tests/dos/dos_size_check_test.sh ${CMAKE_SOURCE_DIR}
                   ${CMAKE_BINARY_DIR}/size-check)
  set_tests_properties(dos_size_check_stops_a_program_too_large PROPERTIES TIMEOUT 300)
endif()

# The zip for DOS, a FreeDOS package that FDINST installs and whose
# program MS-DOS users copy: APPINFO\ROWCAP.LSM (its description),
# BIN\ROWCAP.COM, DOC\ROWCAP\ with a README for DOS users, the manual in
# English and in Russian and the licence as DOS text (CP866, CR LF, at
# most 80 columns), and SOURCE\ROWCAP\SOURCES.ZIP, every name 8.3. cpack
# makes it as rowcap-VERSION-dos.zip and, beside it, as ROWCAP.ZIP, since
# a FreeDOS package is named by the package's own 8-character name.
find_program(MAN_PROGRAM man)
find_package(Python3 COMPONENTS Interpreter REQUIRED)
if(NOT MAN_PROGRAM)
  message(FATAL_ERROR "The DOS zip holds the manual page as text, which man makes: "
                      "install man (Debian: apt-get install man-db groff-base) and configure again.")
endif()
include(cmake/reproducible.cmake)
set(dos_text ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/dos_text.py)
# Rendered without hyphenation, so that no command, option or file name is
# split at the end of a line.
set(man_text "LC_ALL=C.UTF-8 MANWIDTH=78 MANROFFOPT=-rHY=0 MAN_KEEP_FORMATTING= '${MAN_PROGRAM}' -l")
add_custom_command(
  OUTPUT ROWCAP.TXT ROWCAPRU.TXT README.TXT LICENSE.TXT
  COMMAND sh -c "${man_text} '${CMAKE_SOURCE_DIR}/man/rowcap.1' > rowcap.utf8.txt"
  COMMAND ${dos_text} rowcap.utf8.txt ROWCAP.TXT
  COMMAND sh -c "${man_text} '${CMAKE_SOURCE_DIR}/man/ru/rowcap.1' > rowcap-ru.utf8.txt"
  COMMAND ${dos_text} rowcap-ru.utf8.txt ROWCAPRU.TXT
  COMMAND ${dos_text} ${CMAKE_SOURCE_DIR}/packaging/dos-readme.txt README.TXT
  COMMAND ${dos_text} ${CMAKE_SOURCE_DIR}/LICENSE LICENSE.TXT
  DEPENDS ${CMAKE_SOURCE_DIR}/man/rowcap.1 ${CMAKE_SOURCE_DIR}/man/ru/rowcap.1
          ${CMAKE_SOURCE_DIR}/packaging/dos-readme.txt ${CMAKE_SOURCE_DIR}/LICENSE
          ${CMAKE_SOURCE_DIR}/cmake/dos_text.py
  VERBATIM)
# The package's description, dated by the sources' time in UTC.
package_timestamp(entered_date "%Y-%m-%d")
configure_file(${CMAKE_SOURCE_DIR}/packaging/ROWCAP.LSM.in ROWCAP.lf.LSM @ONLY)
add_custom_command(
  OUTPUT ROWCAP.LSM
  COMMAND ${dos_text} ROWCAP.lf.LSM ROWCAP.LSM
  DEPENDS ${CMAKE_BINARY_DIR}/ROWCAP.lf.LSM ${CMAKE_SOURCE_DIR}/cmake/dos_text.py
  VERBATIM)
# The sources as one zip, dated as the package is; made on every build,
# the same bytes while the sources stay the same.
package_timestamp(sources_time "%s")
add_custom_target(dos_sources ALL
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${sources_time}
          ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/source_zip.py ${CMAKE_SOURCE_DIR} SOURCES.ZIP rowcap
  BYPRODUCTS SOURCES.ZIP
  VERBATIM)
add_custom_target(dos_texts ALL DEPENDS ROWCAP.TXT ROWCAPRU.TXT README.TXT LICENSE.TXT ROWCAP.LSM)
install(FILES ${CMAKE_BINARY_DIR}/ROWCAP.LSM DESTINATION APPINFO)
install(FILES ${CMAKE_BINARY_DIR}/ROWCAP.COM DESTINATION BIN)
install(FILES ${CMAKE_BINARY_DIR}/README.TXT ${CMAKE_BINARY_DIR}/ROWCAP.TXT ${CMAKE_BINARY_DIR}/ROWCAPRU.TXT
              ${CMAKE_BINARY_DIR}/LICENSE.TXT DESTINATION DOC/ROWCAP)
install(FILES ${CMAKE_BINARY_DIR}/SOURCES.ZIP DESTINATION SOURCE/ROWCAP)
set(CPACK_PACKAGE_NAME rowcap)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME rowcap-${PROJECT_VERSION}-dos)
# The package's folders at the zip's top level, as FreeDOS has them.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/freedos_name.cmake)
include(CPack)

if(ROWCAP_TESTS)
  add_test(NAME dos_zip
           COMMAND sh ${CMAKE_SOURCE_DIR}/tests/dos/dos_zip_test.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
  set_tests_properties(dos_zip PROPERTIES FIXTURES_REQUIRED dos_programs)
endif()
