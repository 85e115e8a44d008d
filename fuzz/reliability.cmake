# Fuzz targets of the parser (with a fixed fake file system).
# Ending the program throws instead of exiting; an object library, so that
# it takes the place of the real one whatever the link order.
add_library(quilven_fuzz_fakes_fatal OBJECT fake_fatal.cpp)
add_library(quilven_fuzz_fakes STATIC
  $<TARGET_OBJECTS:quilven_fuzz_fakes_fatal> fake_files.cpp
  ${CMAKE_SOURCE_DIR}/platform/breakkey.cpp
  ${CMAKE_SOURCE_DIR}/platform/textstream.cpp
  ${CMAKE_SOURCE_DIR}/platform/progress.cpp
  ${CMAKE_SOURCE_DIR}/platform/stopjob.cpp
  ${CMAKE_SOURCE_DIR}/platform/visibletext.cpp
  ${CMAKE_SOURCE_DIR}/platform/glyphs.cpp
  ${CMAKE_SOURCE_DIR}/platform/dos.cpp)

add_library(quilven_fuzz_params_libs STATIC
  ${CMAKE_SOURCE_DIR}/params/params.cpp
  ${CMAKE_SOURCE_DIR}/national/national.cpp
  ${CMAKE_SOURCE_DIR}/national/environment.cpp)

# The driver's tables, without the rest of the program.
add_executable(fuzz_params fuzz_params.cpp ${CMAKE_SOURCE_DIR}/census/declaration.cpp)
target_link_libraries(fuzz_params PRIVATE quilven_fuzz_params_libs quilven_fuzz_fakes)
target_link_options(fuzz_params PRIVATE -fsanitize=fuzzer)

# The production census against the byte-at-a-time reference, through the
# real reader.
add_executable(fuzz_census_reader fuzz_census.cpp)
target_link_libraries(fuzz_census_reader PRIVATE quilven_fuzz_fakes_fatal quilven_census_reference
  quilven_census quilven_console)
target_link_options(fuzz_census_reader PRIVATE -fsanitize=fuzzer)

# The help loader on arbitrary files, then the pager against the recording
# console with an arbitrary key script.
add_executable(fuzz_help fuzz_help.cpp ${CMAKE_SOURCE_DIR}/tests/help_fakeconsole.cpp)
target_link_libraries(fuzz_help PRIVATE quilven_fuzz_fakes_fatal quilven_help quilven_national
  quilven_platform)
target_link_options(fuzz_help PRIVATE -fsanitize=fuzzer)
