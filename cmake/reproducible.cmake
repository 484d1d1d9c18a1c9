# Reproducible packages and zips: the time of the last commit, where the
# sources are a git checkout, stands for every time stamp, unless
# SOURCE_DATE_EPOCH names another when cpack runs (package_time.cmake.in);
# and every file staged for a package gets that time before it is packed
# (package_stamp.cmake), since a zip keeps the times of its files.
find_package(Git QUIET)
set(commit_time "")
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                  OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET)
endif()
configure_file(${CMAKE_SOURCE_DIR}/cmake/package_time.cmake.in package_time.cmake @ONLY)

# Sets `out` to the time that stands for every time stamp, in UTC, as
# `format` of string(TIMESTAMP) writes it: for the dates that packages
# write into their texts.
function(package_timestamp out format)
  if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "${commit_time}" STREQUAL "")
    set(ENV{SOURCE_DATE_EPOCH} "${commit_time}")
    string(TIMESTAMP stamp "${format}" UTC)
    unset(ENV{SOURCE_DATE_EPOCH})
  else()
    string(TIMESTAMP stamp "${format}" UTC)
  endif()
  set(${out} "${stamp}" PARENT_SCOPE)
endfunction()
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/package_time.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/package_stamp.cmake)
