# The fault sweep: the built program with each I/O call made to fail in
# turn through a preloaded library. The library is built without the
# sanitizers, whatever the build: it stands between the program and the C
# library, and must not need the sanitizer runtime first in line.
enable_language(C)
add_library(quilven_fault_inject SHARED fault_inject.c)
target_compile_options(quilven_fault_inject PRIVATE -Wno-pedantic -fno-sanitize=all)
target_link_options(quilven_fault_inject PRIVATE -fno-sanitize=all)
target_link_libraries(quilven_fault_inject PRIVATE ${CMAKE_DL_LIBS})

if(TARGET quilven_test_pty)
  add_executable(fault_sweep_tests fault_sweep_test.cpp)
  target_compile_definitions(fault_sweep_tests PRIVATE QUILVEN_BINARY="$<TARGET_FILE:quilven>"
    QUILVEN_FAULT_LIBRARY="$<TARGET_FILE:quilven_fault_inject>")
  target_link_libraries(fault_sweep_tests PRIVATE quilven_test_pty quilven_test_scratch GTest::gtest_main)
  add_dependencies(fault_sweep_tests quilven quilven_fault_inject)
  gtest_discover_tests(fault_sweep_tests PROPERTIES TIMEOUT 900)

  # Standard descriptors closed at start, each with one fault made through the
  # same library.
  add_executable(fault_closed_streams_tests fault_closed_streams_test.cpp)
  target_compile_definitions(fault_closed_streams_tests PRIVATE
    QUILVEN_FAULT_LIBRARY="$<TARGET_FILE:quilven_fault_inject>")
  target_link_libraries(fault_closed_streams_tests PRIVATE quilven_test_pty quilven_test_scratch
    GTest::gtest_main)
  add_dependencies(fault_closed_streams_tests quilven quilven_fault_inject)
  gtest_discover_tests(fault_closed_streams_tests)
endif()
