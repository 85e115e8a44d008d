# Tests of the help area.

# The key decoder, the glyphs and the screen model: pure code, the screen
# model checked through a terminal emulator.
if(TARGET quilven_test_pty)
  add_executable(help_console_test keys_test.cpp screen_test.cpp)
  target_link_libraries(help_console_test PRIVATE quilven_screen PkgConfig::VTERM GTest::gtest_main)
  gtest_discover_tests(help_console_test DISCOVERY_MODE PRE_TEST)
endif()

# The loader and the pager against a recording console linked in place of
# the terminal one.
add_executable(help_viewer_test helpfile_test.cpp helpfile_locate_test.cpp pager_test.cpp help_fakeconsole.cpp
  help_text_test.cpp)
target_link_libraries(help_viewer_test PRIVATE quilven_help quilven_national quilven_platform
  quilven_test_scratch GTest::gtest_main)
target_compile_definitions(help_viewer_test PRIVATE
  QUILVEN_HELP_FILE="${CMAKE_BINARY_DIR}/quilven.HLP"
  QUILVEN_HELP_SOURCE="${CMAKE_SOURCE_DIR}/help/quilven.HLP")
gtest_discover_tests(help_viewer_test DISCOVERY_MODE PRE_TEST)

# The real program in a pseudo-terminal of 80x25, its screen read through
# libvterm.
if(TARGET quilven_test_pty)
  add_executable(help_terminal_test help_terminal_test.cpp)
  target_link_libraries(help_terminal_test PRIVATE quilven_test_pty quilven_test_scratch GTest::gtest_main)
  add_dependencies(help_terminal_test quilven)
  gtest_discover_tests(help_terminal_test DISCOVERY_MODE PRE_TEST)
endif()
