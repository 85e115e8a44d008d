# Tests of the census and the report.
add_library(census_test_support STATIC census_support.cpp reference_harness.cpp)
target_link_libraries(census_test_support PUBLIC quilven_census_reference quilven_census quilven_console
  quilven_test_scratch GTest::gtest)

add_executable(census_tests
  census_reader_test.cpp
  census_reader_boundary_test.cpp
  census_differential_test.cpp
  report_format_test.cpp
  report_layout_test.cpp
  json_document_test.cpp)
target_link_libraries(census_tests PRIVATE census_test_support GTest::gtest_main)
gtest_discover_tests(census_tests)

# The built program, run as a user runs it.
add_executable(census_program_tests census_program_test.cpp json_program_test.cpp)
target_link_libraries(census_program_tests PRIVATE census_test_support quilven_test_runner
  GTest::gtest_main)
add_dependencies(census_program_tests quilven)
gtest_discover_tests(census_program_tests)
