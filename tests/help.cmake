# Tests of the help area.

# The key decoder, the glyphs and the screen model: pure code, the screen
# model checked through a terminal emulator.
if(TARGET quilven_test_pty)
  add_executable(help_console_test keys_decoder.cpp console_screen.cpp)
  target_link_libraries(help_console_test PRIVATE quilven_screen PkgConfig::VTERM GTest::gtest_main)
  gtest_discover_tests(help_console_test DISCOVERY_MODE PRE_TEST)
endif()

# The loader and the pager against a recording console linked in place of
# the terminal one.
add_executable(help_viewer_test help_loader.cpp help_locate.cpp help_pager.cpp help_fakeconsole.cpp
  help_helpfile_text.cpp)
target_link_libraries(help_viewer_test PRIVATE quilven_help quilven_national quilven_platform
  quilven_test_scratch GTest::gtest_main)
target_compile_definitions(help_viewer_test PRIVATE
  QUILVEN_HELP_FILE="${CMAKE_BINARY_DIR}/quilven.HLP"
  QUILVEN_HELP_SOURCE="${CMAKE_SOURCE_DIR}/help/quilven.HLP")
gtest_discover_tests(help_viewer_test DISCOVERY_MODE PRE_TEST)

# The real program in a pseudo-terminal of 80x25, its screen read through
# libvterm.
if(TARGET quilven_test_pty)
  add_executable(help_e2e_test help_e2e.cpp)
  target_link_libraries(help_e2e_test PRIVATE quilven_test_pty quilven_test_scratch GTest::gtest_main)
  add_dependencies(help_e2e_test quilven)
  gtest_discover_tests(help_e2e_test DISCOVERY_MODE PRE_TEST)
endif()
