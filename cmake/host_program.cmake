# The program built for this machine, which the DOS and web tests require
# the same bytes from: the one ROWCAP_HOST_PROGRAM names, or else one that
# this build makes itself from the same sources with the machine's own
# compiler, in the folder host/. Sets `host_program` to its path and
# `host_program_target` to the target that makes it (empty when given).
set(ROWCAP_HOST_PROGRAM "" CACHE FILEPATH
    "The program built for this machine, to compare with; empty: this build makes one")
if(ROWCAP_HOST_PROGRAM)
  set(host_program ${ROWCAP_HOST_PROGRAM})
  set(host_program_target "")
else()
  include(ExternalProject)
  set(host_program ${CMAKE_BINARY_DIR}/host/rowcap)
  set(host_program_target host_rowcap)
  # Through make's own jobs where make builds, so that the build's -j
  # reaches it.
  if(CMAKE_GENERATOR MATCHES "Makefiles")
    set(build_host "$(MAKE)" rowcap)
  else()
    set(build_host ${CMAKE_COMMAND} --build <BINARY_DIR> --target rowcap)
  endif()
  ExternalProject_Add(host_rowcap
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/host
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DROWCAP_TESTS=OFF
    BUILD_COMMAND ${build_host}
    INSTALL_COMMAND ""
    # Built on every build, so that a change of the sources reaches it.
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${host_program})
endif()
message(STATUS "The tests compare with ${host_program}")
