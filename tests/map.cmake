# The byte map: its parts, the program's map redirected against the golden
# map in tests/data, and the map at a pseudo-terminal read through libvterm.
add_executable(map_tests bytemap_test.cpp)
target_link_libraries(map_tests PRIVATE census_test_support GTest::gtest_main)
gtest_discover_tests(map_tests)

add_executable(map_program_tests map_program_test.cpp)
target_link_libraries(map_program_tests PRIVATE census_test_support quilven_test_runner
  GTest::gtest_main)
target_compile_definitions(map_program_tests PRIVATE QUILVEN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_dependencies(map_program_tests quilven)
gtest_discover_tests(map_program_tests)

if(TARGET quilven_test_pty)
  add_executable(map_terminal_tests map_terminal_test.cpp)
  target_link_libraries(map_terminal_tests PRIVATE census_test_support quilven_test_pty
    GTest::gtest_main)
  add_dependencies(map_terminal_tests quilven)
  gtest_discover_tests(map_terminal_tests)
endif()
