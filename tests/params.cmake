# Tests of the params area.
add_executable(params_tests params_parser_test.cpp)
# On the program's own tables, from its declaration.
target_link_libraries(params_tests PRIVATE quilven_census quilven_test_scratch
  GTest::gtest_main)
gtest_discover_tests(params_tests)

# The command line against the built program.
add_executable(cli_tests cli_program_test.cpp cli_option_table_test.cpp)
target_link_libraries(cli_tests PRIVATE quilven_test_runner quilven_test_scratch GTest::gtest_main)
add_dependencies(cli_tests quilven)
gtest_discover_tests(cli_tests)
