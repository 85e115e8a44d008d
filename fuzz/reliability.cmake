# Fuzz targets of the parser (with a fixed fake file system).
add_library(quilven_fuzz_fakes STATIC
  fake_fatal.cpp fake_files.cpp
  ${CMAKE_SOURCE_DIR}/platform/breakkey.cpp
  ${CMAKE_SOURCE_DIR}/platform/textstream.cpp
  ${CMAKE_SOURCE_DIR}/platform/dos.cpp)

add_library(quilven_fuzz_params_libs STATIC
  ${CMAKE_SOURCE_DIR}/params/params.cpp
  ${CMAKE_SOURCE_DIR}/national/national.cpp
  ${CMAKE_SOURCE_DIR}/national/environment.cpp)

# The driver's tables, without the rest of the program.
add_executable(fuzz_params fuzz_params.cpp ${CMAKE_SOURCE_DIR}/census/declaration.cpp)
target_link_libraries(fuzz_params PRIVATE quilven_fuzz_params_libs quilven_fuzz_fakes)
target_link_options(fuzz_params PRIVATE -fsanitize=fuzzer)
