# Tests of what reaches a terminal: the visible form of outside texts, the
# report's glyphs, and the real program in a pseudo-terminal.
add_executable(terminal_text_test terminal_text_test.cpp)
target_link_libraries(terminal_text_test PRIVATE quilven_platform util GTest::gtest_main)
gtest_discover_tests(terminal_text_test)

# The real program with its streams on a pseudo-terminal, the screen read
# through libvterm; the reports it has always written are in tests/data.
# A cross build has no libvterm for its processor.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(VTERM REQUIRED IMPORTED_TARGET vterm)
endif()
if(VTERM_FOUND)
  add_executable(terminal_e2e_test terminal_e2e.cpp)
  target_link_libraries(terminal_e2e_test PRIVATE quilven_screen PkgConfig::VTERM util GTest::gtest_main)
  target_compile_definitions(terminal_e2e_test PRIVATE QUILVEN_BINARY="$<TARGET_FILE:quilven>"
    QUILVEN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_dependencies(terminal_e2e_test quilven)
  gtest_discover_tests(terminal_e2e_test)
endif()

# Ctrl-C typed at the terminal the census reads: one "^C" on the screen.
add_executable(break_terminal_test break_terminal_test.cpp)
target_link_libraries(break_terminal_test PRIVATE util GTest::gtest_main)
target_compile_definitions(break_terminal_test PRIVATE QUILVEN_BINARY="$<TARGET_FILE:quilven>")
add_dependencies(break_terminal_test quilven)
gtest_discover_tests(break_terminal_test)
