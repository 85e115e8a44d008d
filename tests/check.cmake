# The check of files against rules: the rules and their words, the scan of
# crafted texts against references, and (with the library) the resolution
# of .editorconfig files.
add_library(check_test_support STATIC ${CMAKE_CURRENT_SOURCE_DIR}/check_support.cpp)
target_link_libraries(check_test_support PUBLIC quilven_check)

add_executable(check_tests ${CMAKE_CURRENT_SOURCE_DIR}/check_scan_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/check_rules_test.cpp)
target_link_libraries(check_tests PRIVATE check_test_support quilven_test_scratch GTest::gtest_main)
if(TARGET quilven_editorconfig)
  target_sources(check_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/check_editorconfig_test.cpp)
  target_link_libraries(check_tests PRIVATE quilven_editorconfig)
endif()
gtest_discover_tests(check_tests)
# The scan again with its quick search of other processors (eight bytes at
# a time, then byte by byte).
add_executable(check_tests_portable_scan ${CMAKE_CURRENT_SOURCE_DIR}/check_scan_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/check_support.cpp ${CMAKE_SOURCE_DIR}/check/rules.cpp
  ${CMAKE_SOURCE_DIR}/check/scan.cpp ${CMAKE_SOURCE_DIR}/check/column.cpp
  ${CMAKE_SOURCE_DIR}/check/charwidth.cpp ${CMAKE_SOURCE_DIR}/check/faults.cpp)
target_compile_definitions(check_tests_portable_scan PRIVATE QUILVEN_PORTABLE_SCAN)
target_link_libraries(check_tests_portable_scan PRIVATE GTest::gtest_main)
gtest_discover_tests(check_tests_portable_scan TEST_PREFIX portable_scan.)

# The built program's check; with a terminal library, at a terminal too.
# Its files have .editorconfig files: without the library, only the
# refusal of the switch is tested.
if(TARGET quilven_editorconfig)
  add_executable(check_program_tests ${CMAKE_CURRENT_SOURCE_DIR}/check_program_test.cpp)
  target_link_libraries(check_program_tests PRIVATE quilven_test_runner quilven_test_scratch GTest::gtest_main)
  if(TARGET quilven_test_pty)
    target_link_libraries(check_program_tests PRIVATE quilven_test_pty)
    target_compile_definitions(check_program_tests PRIVATE QUILVEN_TEST_PTY=1)
  endif()
  target_compile_definitions(check_program_tests PRIVATE QUILVEN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(TARGET quilven_treewalk)
    target_compile_definitions(check_program_tests PRIVATE QUILVEN_TEST_GIT=1)
  endif()
  add_dependencies(check_program_tests quilven)
  gtest_discover_tests(check_program_tests PROPERTIES TIMEOUT 300)
else()
  add_executable(check_program_tests ${CMAKE_CURRENT_SOURCE_DIR}/check_no_editorconfig_test.cpp)
  target_link_libraries(check_program_tests PRIVATE quilven_test_runner quilven_test_scratch GTest::gtest_main)
  add_dependencies(check_program_tests quilven)
  gtest_discover_tests(check_program_tests)
endif()

# Directories walked by the check, and its CI forms, against git and the
# SARIF 2.1.0 schema (data/, validated by python3's jsonschema).
if(TARGET quilven_treewalk AND TARGET quilven_editorconfig)
  add_executable(check_walk_program_tests ${CMAKE_CURRENT_SOURCE_DIR}/check_walk_program_test.cpp)
  target_link_libraries(check_walk_program_tests PRIVATE quilven_test_runner quilven_test_scratch
    GTest::gtest_main)
  target_compile_definitions(check_walk_program_tests PRIVATE
    QUILVEN_SARIF_SCHEMA="${CMAKE_CURRENT_SOURCE_DIR}/data/sarif-schema-2.1.0.json"
    QUILVEN_SARIF_VALIDATE="${CMAKE_CURRENT_SOURCE_DIR}/sarif_validate.py")
  add_dependencies(check_walk_program_tests quilven)
  gtest_discover_tests(check_walk_program_tests)
endif()
