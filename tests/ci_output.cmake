# The check's CI forms: GitHub workflow commands and the SARIF log, the
# logs validated against the SARIF 2.1.0 schema in data/ (the OASIS
# technical committee's Schemata/sarif-schema-2.1.0.json) by python3's
# jsonschema.
add_executable(ci_output_tests ci_output_test.cpp)
target_link_libraries(ci_output_tests PRIVATE quilven_output quilven_test_scratch
  GTest::gtest_main)
target_compile_definitions(ci_output_tests PRIVATE
  QUILVEN_SARIF_SCHEMA="${CMAKE_CURRENT_SOURCE_DIR}/data/sarif-schema-2.1.0.json"
  QUILVEN_SARIF_VALIDATE="${CMAKE_CURRENT_SOURCE_DIR}/sarif_validate.py")
gtest_discover_tests(ci_output_tests)
