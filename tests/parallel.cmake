# The census on worker threads: in-process against the reference with the
# file layer's test seam, and the built program (QUILVEN_THREADS, the
# progress line on a pseudo-terminal). CI runs these under ThreadSanitizer
# too. A cross build, without libvterm, has the in-process half only.
if(VTERM_FOUND)
  add_executable(parallel_tests parallel_census_test.cpp parallel_program_test.cpp)
  target_link_libraries(parallel_tests PRIVATE census_test_support quilven_test_runner
    PkgConfig::VTERM util GTest::gtest_main)
else()
  add_executable(parallel_tests parallel_census_test.cpp)
  target_link_libraries(parallel_tests PRIVATE census_test_support quilven_test_runner
    util GTest::gtest_main)
endif()
target_compile_definitions(parallel_tests PRIVATE QUILVEN_BINARY="$<TARGET_FILE:quilven>")
add_dependencies(parallel_tests quilven)
gtest_discover_tests(parallel_tests DISCOVERY_MODE PRE_TEST)
