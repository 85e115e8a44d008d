# Tests of the UTF-8 verdict, on this processor, on the AVX2 path and on the
# plain path that processors without AVX2 take.
add_executable(utf8_tests ${CMAKE_CURRENT_SOURCE_DIR}/utf8_verdict_test.cpp)
target_link_libraries(utf8_tests PRIVATE quilven_engine_reference GTest::gtest_main)
gtest_discover_tests(utf8_tests)

add_executable(utf8_tests_portable_scan ${CMAKE_CURRENT_SOURCE_DIR}/utf8_verdict_test.cpp
  ${CMAKE_SOURCE_DIR}/engine/utf8verdict.cpp ${CMAKE_SOURCE_DIR}/engine/reference.cpp)
target_compile_definitions(utf8_tests_portable_scan PRIVATE QUILVEN_PORTABLE_SCAN)
target_link_libraries(utf8_tests_portable_scan PRIVATE GTest::gtest_main)
gtest_discover_tests(utf8_tests_portable_scan TEST_PREFIX portable_scan.)

# The AVX2 check where the processor has AVX-512 too.
add_executable(utf8_tests_no_avx512 ${CMAKE_CURRENT_SOURCE_DIR}/utf8_verdict_test.cpp
  ${CMAKE_SOURCE_DIR}/engine/utf8verdict.cpp ${CMAKE_SOURCE_DIR}/engine/reference.cpp)
target_compile_definitions(utf8_tests_no_avx512 PRIVATE QUILVEN_NO_AVX512)
target_link_libraries(utf8_tests_no_avx512 PRIVATE GTest::gtest_main)
gtest_discover_tests(utf8_tests_no_avx512 TEST_PREFIX no_avx512.)

# The option and the report's lines.
add_executable(utf8_option_tests ${CMAKE_CURRENT_SOURCE_DIR}/utf8_option_test.cpp)
target_link_libraries(utf8_option_tests PRIVATE census_test_support GTest::gtest_main)
gtest_discover_tests(utf8_option_tests)

# The verdict inside the census, its range summaries and the program.
add_executable(utf8_census_tests ${CMAKE_CURRENT_SOURCE_DIR}/utf8_census_test.cpp)
target_link_libraries(utf8_census_tests PRIVATE census_test_support quilven_test_runner
  GTest::gtest_main)
add_dependencies(utf8_census_tests quilven)
gtest_discover_tests(utf8_census_tests)

# The one rule of well-formed sequences, and both writers of outside text.
add_executable(utf8_sequence_tests ${CMAKE_CURRENT_SOURCE_DIR}/utf8_sequence_test.cpp)
target_link_libraries(utf8_sequence_tests PRIVATE quilven_output GTest::gtest_main)
gtest_discover_tests(utf8_sequence_tests)
