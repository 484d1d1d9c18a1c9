# Builds the 16-bit DOS program, ROWCAP.COM, with clang: 16-bit code with
# 32-bit registers (a 386 or later; -march=i386 keeps every later
# instruction out), no C++ runtime, no exceptions, linked by GNU ld at
# offset 100h of one segment and cut to a flat .COM file by objcopy.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(ROWCAP_DOS ON CACHE BOOL "Build the DOS program" FORCE)

set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_FLAGS_INIT
    "-m16 -march=i386 -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-stack-protector -fno-pic -fno-pie -fno-threadsafe-statics -ffunction-sections -fdata-sections")
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-m16 -nostdlib -nostartfiles -static -fuse-ld=bfd -Wl,-m,elf_i386 -Wl,--gc-sections -Wl,--no-warn-rwx-segments -Wl,--build-id=none -Wl,-T,${CMAKE_CURRENT_LIST_DIR}/../src/system/dos/com.ld")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
