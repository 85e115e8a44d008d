# Fault tests of the whole program.
add_library(quilven_test_runner STATIC program_runner.cpp)
target_compile_definitions(quilven_test_runner PUBLIC QUILVEN_BINARY="$<TARGET_FILE:quilven>")

add_executable(reliability_tests reliability_faults.cpp)
target_link_libraries(reliability_tests PRIVATE quilven_test_runner GTest::gtest_main)
add_dependencies(reliability_tests quilven)
gtest_discover_tests(reliability_tests DISCOVERY_TIMEOUT 30)

add_executable(reliability_input_tests reliability_input_test.cpp)
target_link_libraries(reliability_input_tests PRIVATE census_test_support GTest::gtest_main)
gtest_discover_tests(reliability_input_tests)
