# Installation and packages: a Debian package (cpack -G DEB) with the
# program, the manual page compressed, the copyright (which carries the
# licence) and the changelog; for Windows a zip (cpack -G ZIP) with
# rowcap.exe, a README for Windows users, the licence and the manual pages
# (English and Russian) as text.
set(CPACK_PACKAGE_NAME rowcap)
set(CPACK_PACKAGE_VENDOR "The rowcap developers")
# The maintainer, as Debian has it: a name and an address. The project has
# no address of its own to give; a packager sets theirs.
set(ROWCAP_MAINTAINER "The rowcap developers <rowcap@example.org>" CACHE STRING
    "The package's maintainer, as: Name <address>")
set(CPACK_PACKAGE_CONTACT "${ROWCAP_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "limit the line length of DOS text files and remove their control characters")
set(CPACK_STRIP_FILES ON)

include(cmake/reproducible.cmake)

if(WIN32)
  install(TARGETS rowcap RUNTIME DESTINATION .)
  # The README, the licence and the manual pages as text, UTF-8 with a
  # byte-order mark and CR LF, which Notepad opens readably on every
  # Windows version.
  find_program(MAN_PROGRAM man)
  if(NOT MAN_PROGRAM)
    message(FATAL_ERROR "The Windows zip holds the manual page as text, which man makes: "
                        "install man (Debian: apt-get install man-db groff-base) and configure again.")
  endif()
  add_custom_command(
    OUTPUT rowcap.txt rowcap-ru.txt
    COMMAND sh -c "LC_ALL=C.UTF-8 MANWIDTH=80 MANROFFOPT=-rHY=0 MAN_KEEP_FORMATTING= '${MAN_PROGRAM}' -l '${CMAKE_SOURCE_DIR}/man/rowcap.1' > rowcap.lf.txt"
    COMMAND ${CMAKE_COMMAND} -DIN=rowcap.lf.txt -DOUT=rowcap.txt -DBOM=ON -P ${CMAKE_SOURCE_DIR}/cmake/crlf.cmake
    COMMAND sh -c "LC_ALL=C.UTF-8 MANWIDTH=80 MANROFFOPT=-rHY=0 MAN_KEEP_FORMATTING= '${MAN_PROGRAM}' -l '${CMAKE_SOURCE_DIR}/man/ru/rowcap.1' > rowcap-ru.lf.txt"
    COMMAND ${CMAKE_COMMAND} -DIN=rowcap-ru.lf.txt -DOUT=rowcap-ru.txt -DBOM=ON -P ${CMAKE_SOURCE_DIR}/cmake/crlf.cmake
    DEPENDS man/rowcap.1 man/ru/rowcap.1 cmake/crlf.cmake
    VERBATIM)
  add_custom_command(
    OUTPUT README.txt LICENSE.txt
    COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/packaging/windows-readme.txt -DOUT=README.txt -DBOM=ON -P ${CMAKE_SOURCE_DIR}/cmake/crlf.cmake
    COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/LICENSE -DOUT=LICENSE.txt -DBOM=ON -P ${CMAKE_SOURCE_DIR}/cmake/crlf.cmake
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/windows-readme.txt ${CMAKE_SOURCE_DIR}/LICENSE
            ${CMAKE_SOURCE_DIR}/cmake/crlf.cmake
    VERBATIM)
  add_custom_target(windows_texts ALL DEPENDS rowcap.txt rowcap-ru.txt README.txt LICENSE.txt)
  install(FILES ${CMAKE_BINARY_DIR}/rowcap.txt ${CMAKE_BINARY_DIR}/rowcap-ru.txt
                ${CMAKE_BINARY_DIR}/README.txt ${CMAKE_BINARY_DIR}/LICENSE.txt DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME rowcap-${PROJECT_VERSION}-windows-x86_64)
else()
  install(TARGETS rowcap RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Compressed, as Debian's policy has manual pages; the Russian one where
  # `man -L ru` looks.
  add_custom_command(
    OUTPUT rowcap.1.gz ru/rowcap.1.gz
    COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/man/rowcap.1 > rowcap.1.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ru
    COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/man/ru/rowcap.1 > ru/rowcap.1.gz
    DEPENDS man/rowcap.1 man/ru/rowcap.1
    VERBATIM)
  add_custom_target(manual_page ALL DEPENDS rowcap.1.gz ru/rowcap.1.gz)
  install(FILES ${CMAKE_BINARY_DIR}/rowcap.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${CMAKE_BINARY_DIR}/ru/rowcap.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/ru/man1)
  install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME rowcap)
  # The changelog's entry is signed by the package's maintainer and dated
  # by the sources' time, as the package's other time stamps are.
  package_timestamp(changelog_date "%a, %d %b %Y %H:%M:%S +0000")
  configure_file(packaging/changelog.in changelog @ONLY)
  add_custom_command(
    OUTPUT changelog.gz
    COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/changelog > changelog.gz
    DEPENDS ${CMAKE_BINARY_DIR}/changelog
    VERBATIM)
  add_custom_target(package_changelog ALL DEPENDS changelog.gz)
  install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # CPack puts the summary in front as the synopsis line.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "rowcap copies a DOS text file (CP866 Cyrillic or any other single-byte\n"
      "code page) into a new file named 1 followed by the input's name. On the\n"
      "way it breaks every line that reaches a given length, expands tabs into\n"
      "eight spaces and replaces control characters by spaces, keeping form\n"
      "feeds on request, and writes DOS line ends. Every change is reported on\n"
      "the console in Russian, in CP866 into pipes and files and in the\n"
      "locale's character set on a terminal.")
  string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION ${CPACK_DEBIAN_PACKAGE_DESCRIPTION})
endif()
include(CPack)
