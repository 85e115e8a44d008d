# The census on worker threads: in-process against the reference with the
# file layer's test seam, and the built program (QUILVEN_THREADS, the
# progress line on a pseudo-terminal). CI runs these under ThreadSanitizer
# too. A cross build, without libvterm, has the in-process half only.
add_executable(parallel_tests parallel_census_test.cpp)
target_link_libraries(parallel_tests PRIVATE census_test_support GTest::gtest_main)
if(TARGET quilven_test_pty)
  target_sources(parallel_tests PRIVATE parallel_program_test.cpp)
  target_link_libraries(parallel_tests PRIVATE quilven_test_pty)
endif()
add_dependencies(parallel_tests quilven)
gtest_discover_tests(parallel_tests DISCOVERY_MODE PRE_TEST)
