// The JSON text of the program's writer as Python objects (dict, list, str,
// int, bool, None), read straight into them: Python's json module took
// three quarters of the time of a small file's census. Made for what
// output/'s writer writes (integers only, no fractions or exponents, nesting
// a few levels deep); anything else raises ValueError rather than being
// guessed at.
#pragma once

#include <pybind11/pybind11.h>

#include <string_view>

namespace binding {

pybind11::object PythonValueOf(std::string_view json);

}  // namespace binding
