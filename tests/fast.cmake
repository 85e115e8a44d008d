# Tests of the block census against the byte-at-a-time census.
add_executable(fast_tests ${CMAKE_CURRENT_SOURCE_DIR}/fast_blockcount.cpp)
target_link_libraries(fast_tests PRIVATE quilven_census GTest::gtest_main)
gtest_discover_tests(fast_tests)
