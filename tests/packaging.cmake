# Tests of the man page and of installing.
find_program(QUILVEN_MANDOC mandoc REQUIRED)

add_test(NAME ManPage.LintClean
  COMMAND ${QUILVEN_MANDOC} -T lint -W style ${CMAKE_BINARY_DIR}/quilven.1)
add_test(NAME ManPage.ShownAt80ColumnsWithATrueExample
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/man_page_test.sh
          ${CMAKE_BINARY_DIR}/quilven.1 $<TARGET_FILE:quilven>)
add_test(NAME Install.IntoATreeRunsThereAndUninstalls
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/install_test.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
set_tests_properties(ManPage.LintClean ManPage.ShownAt80ColumnsWithATrueExample
  Install.IntoATreeRunsThereAndUninstalls PROPERTIES TIMEOUT 120)
