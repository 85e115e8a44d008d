# The check's faults in the forms CI systems read: GitHub workflow commands
# and the SARIF log. Pure writers over the faults' values.
add_library(quilven_ci_output STATIC ${CMAKE_CURRENT_LIST_DIR}/github.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sarif.cpp)
target_link_libraries(quilven_ci_output PUBLIC quilven_census quilven_engine)
