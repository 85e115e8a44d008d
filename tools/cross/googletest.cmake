# GoogleTest for the target processor, built from Debian's sources
# (package googletest) with the cross compiler, and found by the tests'
# find_package(GTest) as if it were installed.
set(QUILVEN_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${QUILVEN_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/gtest-config.cmake
  "# GoogleTest is built in this tree: its targets are defined already.\n")

# Header-only libraries the tests use are the same for every processor; the
# target's tree lacks them, so the host's are seen through a directory of
# their own (not the whole of /usr/include, whose C headers are the host's).
set(QUILVEN_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${QUILVEN_HOST_HEADERS})
file(CREATE_LINK /usr/include/nlohmann ${QUILVEN_HOST_HEADERS}/nlohmann SYMBOLIC)
include_directories(SYSTEM ${QUILVEN_HOST_HEADERS})
