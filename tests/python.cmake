# The Python module's tests: pytest under Debian's python3, against the
# built program and the benchmark's file maker. Under the sanitizers the
# interpreter, which is not built with them, has their runtime preloaded.
if(NOT QUILVEN_PYTHON_BUILT)
  return()
endif()
set(QUILVEN_PYTHON_TEST_ENV
  PYTHONPATH=${CMAKE_BINARY_DIR}/python
  PYTHONDONTWRITEBYTECODE=1
  QUILVEN_PROGRAM=$<TARGET_FILE:quilven>
  QUILVEN_BENCHGEN=$<TARGET_FILE:quilven_benchgen>)
if(QUILVEN_SANITIZE)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(QUILVEN_ASAN_RUNTIME_NAME libclang_rt.asan-${CMAKE_SYSTEM_PROCESSOR}.so)
  else()
    set(QUILVEN_ASAN_RUNTIME_NAME libasan.so)
  endif()
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${QUILVEN_ASAN_RUNTIME_NAME}
    OUTPUT_VARIABLE QUILVEN_ASAN_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
  # The C++ runtime is loaded beside it, so that the runtime finds the
  # exception machinery the module's errors are thrown with: the interpreter
  # is a C program. Its own allocations are never freed at exit: leaks are
  # not looked for.
  list(APPEND QUILVEN_PYTHON_TEST_ENV "LD_PRELOAD=${QUILVEN_ASAN_RUNTIME}:libstdc++.so.6"
    ASAN_OPTIONS=detect_leaks=0
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1)
  # The install test imports the installed module too.
  set_property(TEST Install.IntoATreeRunsThereAndUninstalls APPEND PROPERTY ENVIRONMENT
    "QUILVEN_MODULE_PRELOAD=${QUILVEN_ASAN_RUNTIME}:libstdc++.so.6")
endif()

execute_process(COMMAND ${Python_EXECUTABLE} -c "import pytest"
  RESULT_VARIABLE QUILVEN_PYTEST_MISSING OUTPUT_QUIET ERROR_QUIET)
if(QUILVEN_PYTEST_MISSING)
  message(STATUS "The Python module's tests are left out: they need python3-pytest")
  return()
endif()


foreach(area census summary errors dask)
  add_test(NAME Python.${area}
    COMMAND ${Python_EXECUTABLE} -m pytest -q -p no:cacheprovider
            ${CMAKE_SOURCE_DIR}/python/tests/test_${area}.py)
  set_tests_properties(Python.${area} PROPERTIES
    ENVIRONMENT "${QUILVEN_PYTHON_TEST_ENV}" TIMEOUT 600)
endforeach()
