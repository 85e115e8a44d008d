# Tests of the params area.
add_executable(params_tests params_parser_test.cpp)
target_link_libraries(params_tests PRIVATE quilven_params GTest::gtest_main)
gtest_discover_tests(params_tests)
