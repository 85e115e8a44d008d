// The JSON text of the program's writer as Python objects (dict, list, str,
// int, float, bool, None), read straight into them, in half the time of
// Python's json module. Made for what output/'s writer writes (integers
// within 64 bits, numbers with a fraction as doubles, nesting a few levels
// deep); anything else raises ValueError rather than being guessed at.
#pragma once

#include <pybind11/pybind11.h>

#include <string_view>

namespace binding {

pybind11::object PythonValueOf(std::string_view json);

}  // namespace binding
