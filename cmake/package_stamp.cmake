# Run by cpack once the files of a package are staged, before they are
# packed: every staged file and folder gets the time SOURCE_DATE_EPOCH
# names, so that two packages of one commit are the same bytes.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} OR NOT CPACK_TEMPORARY_INSTALL_DIRECTORY)
  return()
endif()
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
list(SORT staged)
execute_process(COMMAND touch -h -d "@$ENV{SOURCE_DATE_EPOCH}" ${CPACK_TEMPORARY_INSTALL_DIRECTORY} ${staged}
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "could not set the time of the staged files")
endif()
