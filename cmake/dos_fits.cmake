# Makes the DOS program COM out of the linked program (ELF) with objcopy
# (OBJCOPY), only when the program fits: its code and zeroed data, and
# behind them the memory that a run takes (the symbol __memory_need, which
# the start code checks as well), must end below FFFEh of the one 64 KiB
# segment that DOS gives a .COM program, where its stack starts. A program
# that does not fit stops the build, saying by how much, and leaves no
# program behind for the tests to run.
file(REMOVE ${COM})
execute_process(COMMAND nm ${ELF} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "nm cannot read ${ELF}")
endif()
foreach(symbol __bss_end __memory_need __stack_reserve __reader_share __writer_share __console_share
               __devices_share __name_share __heap_alignment)
  if(NOT symbols MATCHES "([0-9a-f]+) [A-Za-z] ${symbol}\n")
    message(FATAL_ERROR "no ${symbol} in ${ELF}")
  endif()
  math(EXPR ${symbol} "0x${CMAKE_MATCH_1}")
endforeach()
math(EXPR total "${__bss_end} + ${__memory_need}")
math(EXPR room "65534 - ${total}")
if(room LESS 0)
  math(EXPR over "0 - ${room}")
  message(FATAL_ERROR "${COM} does not fit in DOS memory, its one 64 KiB segment: code and data to ${__bss_end}, "
                      "${__memory_need} bytes of buffers and stack (the reader's block ${__reader_share}, "
                      "the writer's buffer ${__writer_share}, the console's buffer ${__console_share}, "
                      "the console's devices ${__devices_share}, "
                      "the output's name ${__name_share}, the stack ${__stack_reserve}, the heap's "
                      "alignment ${__heap_alignment}): ${over} bytes too many")
endif()
execute_process(COMMAND ${OBJCOPY} -O binary ${ELF} ${COM} RESULT_VARIABLE failed)
if(failed)
  file(REMOVE ${COM})
  message(FATAL_ERROR "objcopy could not make ${COM}")
endif()
file(SIZE ${COM} size)
message(STATUS "${COM}: ${size} bytes; with its data, buffers and stack ${total} of 65534, "
               "${room} to spare")
