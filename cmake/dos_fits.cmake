# Fails the DOS build, saying by how much, when the program, its zeroed
# data, the buffers it takes (NEEDED bytes) and its stack do not fit the
# one 64 KiB segment that DOS gives a .COM program (it starts at 100h,
# and the stack starts at FFFEh).
execute_process(COMMAND nm ${ELF} OUTPUT_VARIABLE symbols)
string(REGEX MATCH "([0-9a-f]+) [A-Za-z] __bss_end" found "${symbols}")
if(NOT found)
  message(FATAL_ERROR "no __bss_end in ${ELF}")
endif()
math(EXPR bss_end "0x${CMAKE_MATCH_1}")
math(EXPR total "${bss_end} + ${NEEDED}")
file(SIZE ${COM} size)
math(EXPR room "65534 - ${total}")
if(room LESS 0)
  math(EXPR over "0 - ${room}")
  message(FATAL_ERROR "ROWCAP.COM does not fit its 64 KiB segment: ${size} bytes of program, "
                      "data to ${bss_end}, ${NEEDED} bytes of buffers and stack: ${over} bytes too many")
endif()
message(STATUS "ROWCAP.COM: ${size} bytes; with its data, buffers and stack ${total} of 65534, ${room} to spare")
