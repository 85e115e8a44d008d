# The places of each kind: the engine's scan against the plain reference,
# on crafted inputs and on random ones cut at every edge; also on the plain
# path that processors without AVX2 take.
add_executable(places_tests ${CMAKE_CURRENT_SOURCE_DIR}/places_test.cpp)
target_link_libraries(places_tests PRIVATE quilven_engine_reference GTest::gtest_main)
gtest_discover_tests(places_tests)

add_executable(places_tests_portable_scan ${CMAKE_CURRENT_SOURCE_DIR}/places_test.cpp
  ${CMAKE_SOURCE_DIR}/engine/places.cpp ${CMAKE_SOURCE_DIR}/engine/placesreference.cpp
  ${CMAKE_SOURCE_DIR}/engine/rangesummary.cpp ${CMAKE_SOURCE_DIR}/engine/blockcount.cpp
  ${CMAKE_SOURCE_DIR}/engine/utf8verdict.cpp ${CMAKE_SOURCE_DIR}/engine/reference.cpp
  ${CMAKE_SOURCE_DIR}/engine/zeroplaces.cpp)
target_compile_definitions(places_tests_portable_scan PRIVATE QUILVEN_PORTABLE_SCAN)
target_link_libraries(places_tests_portable_scan PRIVATE GTest::gtest_main)
gtest_discover_tests(places_tests_portable_scan TEST_PREFIX portable_scan.)

# The places through the census of a file on the range workers, the built
# program (file, pipe, JSON Lines, the report's section) and its switches.
# CI runs these under ThreadSanitizer too.
add_executable(places_census_tests ${CMAKE_CURRENT_SOURCE_DIR}/places_census_test.cpp)
target_link_libraries(places_census_tests PRIVATE census_test_support quilven_engine_reference
  quilven_test_runner GTest::gtest_main)
add_dependencies(places_census_tests quilven)
gtest_discover_tests(places_census_tests DISCOVERY_MODE PRE_TEST)
