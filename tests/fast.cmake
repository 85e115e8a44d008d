# Tests of the block census against the byte-at-a-time census.
add_executable(fast_tests ${CMAKE_CURRENT_SOURCE_DIR}/fast_blockcount.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/fast_file_census.cpp)
target_link_libraries(fast_tests PRIVATE census_test_support GTest::gtest_main)
gtest_discover_tests(fast_tests)
