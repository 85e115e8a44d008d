# Tests of the counting engine: the block census against the plain byte
# loop, and range summaries cut anywhere and joined. The UTF-8 verdict has
# utf8.cmake.
add_executable(engine_tests ${CMAKE_CURRENT_SOURCE_DIR}/blockcount_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/rangesummary_test.cpp)
target_link_libraries(engine_tests PRIVATE quilven_engine_reference GTest::gtest_main)
gtest_discover_tests(engine_tests)

# The block census over the scan paths of processors without AVX2 and of
# other architectures, of processors without AVX-512, and with the AVX-512
# pass or the tagged pass (dense ESC with AVX2 alone) taking every piece
# (their tests skipped where the processor lacks it).
foreach(variant SSE2_ONLY PORTABLE_SCAN NO_AVX512 AVX512_ALWAYS TAGGED_ALWAYS)
  string(TOLOWER ${variant} suffix)
  add_executable(blockcount_tests_${suffix} ${CMAKE_CURRENT_SOURCE_DIR}/blockcount_test.cpp
    ${CMAKE_SOURCE_DIR}/engine/blockcount.cpp ${CMAKE_SOURCE_DIR}/engine/reference.cpp)
  target_compile_definitions(blockcount_tests_${suffix} PRIVATE QUILVEN_${variant})
  target_link_libraries(blockcount_tests_${suffix} PRIVATE GTest::gtest_main)
  gtest_discover_tests(blockcount_tests_${suffix} TEST_PREFIX ${suffix}.)
endforeach()
