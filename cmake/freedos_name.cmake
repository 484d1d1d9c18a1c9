# Run by cpack once the DOS zip is made: the same zip again as ROWCAP.ZIP,
# the FreeDOS package's own 8.3 name, in the folder the zip goes to.
foreach(made IN LISTS CPACK_PACKAGE_FILES)
  file(COPY_FILE "${made}" "${CPACK_PACKAGE_DIRECTORY}/ROWCAP.ZIP")
endforeach()
