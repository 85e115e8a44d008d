# Installing the program, its help file and its man page, and the Debian
# package made from the same install.
#
# The places are fixed rather than taken from GNUInstallDirs: the program
# finds its help file in ../share/quilven/ from its own directory, and
# `make uninstall` removes exactly these files.

find_program(QUILVEN_GZIP gzip REQUIRED)

# Man pages are installed compressed, as Debian does; -n leaves the name and
# time out, so the same page gives the same bytes. The version is put in
# first.
configure_file(man/quilven.1 ${CMAKE_BINARY_DIR}/quilven.1 @ONLY)
set(QUILVEN_MAN_PAGE ${CMAKE_BINARY_DIR}/quilven.1.gz)
add_custom_command(OUTPUT ${QUILVEN_MAN_PAGE}
  COMMAND sh -c "'${QUILVEN_GZIP}' -9n <'${CMAKE_BINARY_DIR}/quilven.1' >'${QUILVEN_MAN_PAGE}'"
  DEPENDS ${CMAKE_BINARY_DIR}/quilven.1
  COMMENT "Compressing the man page"
  VERBATIM)
add_custom_target(quilven_man_page DEPENDS ${QUILVEN_MAN_PAGE})
add_dependencies(quilven quilven_man_page)

install(TARGETS quilven RUNTIME DESTINATION bin COMPONENT program)
install(FILES ${CMAKE_BINARY_DIR}/quilven.HLP DESTINATION share/quilven COMPONENT program)
install(FILES ${QUILVEN_MAN_PAGE} DESTINATION share/man/man1 COMPONENT program)

# What only the package carries: its copyright and changelog.
set(QUILVEN_MAINTAINER "QUILVEN developers <dev@quilven.example>" CACHE STRING
  "The maintainer named in the Debian package")
set(QUILVEN_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog)
configure_file(packaging/changelog.in ${QUILVEN_CHANGELOG} @ONLY)
add_custom_command(OUTPUT ${QUILVEN_CHANGELOG}.gz
  COMMAND sh -c "'${QUILVEN_GZIP}' -9n <'${QUILVEN_CHANGELOG}' >'${QUILVEN_CHANGELOG}.gz'"
  DEPENDS ${QUILVEN_CHANGELOG}
  VERBATIM)
add_custom_target(quilven_changelog DEPENDS ${QUILVEN_CHANGELOG}.gz)
add_dependencies(quilven quilven_changelog)
install(FILES packaging/copyright ${QUILVEN_CHANGELOG}.gz
  DESTINATION share/doc/quilven COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quilven)
set(CPACK_PACKAGE_VENDOR "QUILVEN developers")
set(CPACK_PACKAGE_CONTACT "${QUILVEN_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "census of the bytes of one file")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "QUILVEN reads a file as raw bytes and counts how often each of the 256
byte values occurs, how many lines the file holds and how long the
shortest, the mean and the longest are, how many CR-LF pairs it contains
and which bytes follow ESC. It writes an exact plain-text report, to
standard output or to a file, and shows its help page by page on the
terminal.
.
It serves whoever wants to know what a text file really holds: stray
control characters, national letters of code page 865, line ends,
printer escape sequences, an end-of-file mark.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUILVEN_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# One package holding the program's files and the package's own.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL program debian)
include(CPack)
