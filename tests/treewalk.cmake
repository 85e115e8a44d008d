# Directory trees walked as git sees them, against git's own command line.
if(TARGET quilven_treewalk)
  add_executable(treewalk_tests treewalk_test.cpp)
  target_link_libraries(treewalk_tests PRIVATE quilven_treewalk quilven_test_scratch GTest::gtest_main)
  gtest_discover_tests(treewalk_tests)
endif()
