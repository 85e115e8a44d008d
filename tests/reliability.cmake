# Fault tests of the whole program.
add_executable(reliability_tests reliability_program_test.cpp)
target_link_libraries(reliability_tests PRIVATE quilven_test_runner quilven_test_scratch GTest::gtest_main)
add_dependencies(reliability_tests quilven)
gtest_discover_tests(reliability_tests DISCOVERY_TIMEOUT 30)

add_executable(reliability_input_tests reliability_input_test.cpp)
target_link_libraries(reliability_input_tests PRIVATE census_test_support GTest::gtest_main)
gtest_discover_tests(reliability_input_tests)

add_executable(reliability_platform_tests reliability_platform_test.cpp)
target_link_libraries(reliability_platform_tests PRIVATE quilven_platform quilven_test_scratch
  GTest::gtest_main)
gtest_discover_tests(reliability_platform_tests)

# The program among other processes, run by bash: FIFOs, signals, closed
# descriptors, long command lines, a removed current directory.
add_executable(unix_process_tests unix_process_test.cpp)
target_link_libraries(unix_process_tests PRIVATE quilven_test_runner quilven_test_scratch GTest::gtest_main)
add_dependencies(unix_process_tests quilven)
gtest_discover_tests(unix_process_tests)
