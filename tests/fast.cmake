# Tests of the block census against the byte-at-a-time census.
add_executable(fast_tests ${CMAKE_CURRENT_SOURCE_DIR}/fast_blockcount.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/fast_file_census.cpp)
target_link_libraries(fast_tests PRIVATE census_test_support GTest::gtest_main)
gtest_discover_tests(fast_tests)

# The same differential test over the scan paths of processors without AVX2
# and of other architectures, of processors without AVX-512, and with the
# AVX-512 pass or the tagged pass (dense ESC with AVX2 alone) taking every
# piece (their tests skipped where the processor lacks it).
foreach(variant SSE2_ONLY PORTABLE_SCAN NO_AVX512 AVX512_ALWAYS TAGGED_ALWAYS)
  string(TOLOWER ${variant} suffix)
  add_executable(fast_tests_${suffix} ${CMAKE_CURRENT_SOURCE_DIR}/fast_blockcount.cpp
    ${CMAKE_SOURCE_DIR}/engine/blockcount.cpp ${CMAKE_SOURCE_DIR}/engine/reference.cpp)
  target_compile_definitions(fast_tests_${suffix} PRIVATE QUILVEN_${variant})
  target_link_libraries(fast_tests_${suffix} PRIVATE GTest::gtest_main)
  gtest_discover_tests(fast_tests_${suffix} TEST_PREFIX ${suffix}.)
endforeach()
