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
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/package_time.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/package_stamp.cmake)
