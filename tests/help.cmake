# Tests of the help area.
# A cross build has no libvterm for its processor: the tests that read a
# screen through it are left to the native build.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(VTERM REQUIRED IMPORTED_TARGET vterm)
endif()

# The key decoder, the glyphs and the screen model: pure code, the screen
# model checked through a terminal emulator.
if(VTERM_FOUND)
  add_executable(help_console_test keys_decoder.cpp console_screen.cpp)
  target_link_libraries(help_console_test PRIVATE quilven_screen PkgConfig::VTERM GTest::gtest_main)
  gtest_discover_tests(help_console_test DISCOVERY_MODE PRE_TEST)
endif()

# The loader and the pager against a recording console linked in place of
# the terminal one.
add_executable(help_viewer_test help_loader.cpp help_locate.cpp help_pager.cpp help_fakeconsole.cpp
  help_helpfile_text.cpp)
target_link_libraries(help_viewer_test PRIVATE quilven_help quilven_national quilven_platform GTest::gtest_main)
target_compile_definitions(help_viewer_test PRIVATE
  QUILVEN_HELP_FILE="${CMAKE_BINARY_DIR}/quilven.HLP"
  QUILVEN_HELP_SOURCE="${CMAKE_SOURCE_DIR}/help/quilven.HLP")
gtest_discover_tests(help_viewer_test DISCOVERY_MODE PRE_TEST)

# The real program in a pseudo-terminal of 80x25, its screen read through
# libvterm.
if(VTERM_FOUND)
  add_executable(help_e2e_test help_e2e.cpp)
  target_link_libraries(help_e2e_test PRIVATE quilven_screen PkgConfig::VTERM util GTest::gtest_main)
  target_compile_definitions(help_e2e_test PRIVATE QUILVEN_BINARY="$<TARGET_FILE:quilven>")
  add_dependencies(help_e2e_test quilven)
  gtest_discover_tests(help_e2e_test DISCOVERY_MODE PRE_TEST)
endif()
