# The text's kind: the places of zero bytes, the decision, the code page
# tables against iconv, and the generator that makes them.
add_executable(textkind_tests ${CMAKE_CURRENT_SOURCE_DIR}/textkind_test.cpp)
target_link_libraries(textkind_tests PRIVATE quilven_engine quilven_test_scratch
  GTest::gtest_main)
gtest_discover_tests(textkind_tests)

# The committed table is what its generator makes from this system's
# catalogues and iconv (skipped where they are not the same).
find_program(QUILVEN_PYTHON3 python3)
if(QUILVEN_PYTHON3 AND NOT CMAKE_CROSSCOMPILING)
  add_test(NAME CodePageProfiles.RemadeByteForByte
    COMMAND ${QUILVEN_PYTHON3} ${CMAKE_SOURCE_DIR}/tools/make-codepage-profiles.py
            --check ${CMAKE_SOURCE_DIR}/engine/codepage_profiles.inc)
  set_tests_properties(CodePageProfiles.RemadeByteForByte PROPERTIES SKIP_RETURN_CODE 77)
endif()

# The option in the built program.
add_executable(textkind_program_tests ${CMAKE_CURRENT_SOURCE_DIR}/textkind_program_test.cpp)
target_link_libraries(textkind_program_tests PRIVATE census_test_support quilven_test_runner
  GTest::gtest_main)
add_dependencies(textkind_program_tests quilven)
gtest_discover_tests(textkind_program_tests)

# The zero bytes by their place, on the vector pass this processor has best
# and on each lower one: without AVX-512, without AVX2, of other
# architectures.
add_executable(zeroplaces_tests ${CMAKE_CURRENT_SOURCE_DIR}/zeroplaces_test.cpp)
target_link_libraries(zeroplaces_tests PRIVATE quilven_engine GTest::gtest_main)
gtest_discover_tests(zeroplaces_tests)
foreach(variant NO_AVX512 SSE2_ONLY PORTABLE_SCAN)
  string(TOLOWER ${variant} suffix)
  add_executable(zeroplaces_tests_${suffix} ${CMAKE_CURRENT_SOURCE_DIR}/zeroplaces_test.cpp
    ${CMAKE_SOURCE_DIR}/engine/zeroplaces.cpp ${CMAKE_SOURCE_DIR}/engine/rangesummary.cpp
    ${CMAKE_SOURCE_DIR}/engine/blockcount.cpp ${CMAKE_SOURCE_DIR}/engine/utf8verdict.cpp
    ${CMAKE_SOURCE_DIR}/engine/places.cpp)
  target_compile_definitions(zeroplaces_tests_${suffix} PRIVATE QUILVEN_${variant})
  target_link_libraries(zeroplaces_tests_${suffix} PRIVATE GTest::gtest_main)
  gtest_discover_tests(zeroplaces_tests_${suffix} TEST_PREFIX ${suffix}.)
endforeach()
