# Tests of what reaches a terminal: the visible form of outside texts, the
# report's glyphs, and the real program in a pseudo-terminal.
if(TARGET quilven_test_pty)
  add_executable(terminal_text_test terminal_text_test.cpp)
  target_link_libraries(terminal_text_test PRIVATE quilven_platform quilven_test_pty quilven_test_scratch
    GTest::gtest_main)
  gtest_discover_tests(terminal_text_test)

  # The real program with its streams on a pseudo-terminal, the screen read
  # through libvterm; the reports it has always written are in tests/data.
  add_executable(terminal_program_test terminal_program_test.cpp)
  target_link_libraries(terminal_program_test PRIVATE quilven_test_pty quilven_test_scratch GTest::gtest_main)
  target_compile_definitions(terminal_program_test PRIVATE QUILVEN_BINARY="$<TARGET_FILE:quilven>"
    QUILVEN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_dependencies(terminal_program_test quilven)
  gtest_discover_tests(terminal_program_test)

  # Ctrl-C typed at the terminal the census reads: one "^C" on the screen.
  add_executable(break_terminal_test break_terminal_test.cpp)
  target_link_libraries(break_terminal_test PRIVATE quilven_test_pty quilven_test_scratch GTest::gtest_main)
  add_dependencies(break_terminal_test quilven)
  gtest_discover_tests(break_terminal_test)

  # The census's progress line on a pseudo-terminal: its text, a stream's
  # wait, a narrow terminal, a background job, Ctrl-Z and Ctrl-C.
  add_executable(progress_line_test progress_line_test.cpp)
  target_link_libraries(progress_line_test PRIVATE quilven_platform quilven_test_pty quilven_test_scratch
    GTest::gtest_main)
  add_dependencies(progress_line_test quilven)
  gtest_discover_tests(progress_line_test)
endif()
