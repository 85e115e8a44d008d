# Tests of the national area.
add_executable(national_tests national_tables_test.cpp national_environment_test.cpp)
target_link_libraries(national_tests PRIVATE quilven_national quilven_test_scratch GTest::gtest_main)
gtest_discover_tests(national_tests)
