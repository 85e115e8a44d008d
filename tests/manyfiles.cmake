# A run over a list of files: in-process against the built program on each
# file alone, with the range workers' threshold lowered and reads made to
# fail; and the built program itself, also with a terminal on one of its
# streams. CI runs these under ThreadSanitizer too. A hang in the hand-off
# between the threads fails within the timeout.
if(TARGET quilven_test_pty)
  add_executable(manyfiles_tests manyfiles_census_test.cpp manyfiles_program_test.cpp
    manyfiles_terminal_test.cpp)
  target_link_libraries(manyfiles_tests PRIVATE census_test_support quilven_test_runner
    quilven_test_pty GTest::gtest_main)
  add_dependencies(manyfiles_tests quilven)
  gtest_discover_tests(manyfiles_tests DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 300)
endif()
