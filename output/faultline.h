// The check's output: a fault as the line of the GNU coding standards'
// error messages (FILE:LINE:COLUMN: RULE: message), which editors' lists
// of errors and CI annotators read, or as one object of JSON Lines; the
// JSON object of a file skipped as binary and of one that could not be
// checked. Every line ends with LF. The name is written as it is given:
// making it harmless at a terminal is the caller's.
#pragma once

#include <string>
#include <string_view>

#include "check/fault.h"

namespace output {

// With `colour`, the place is bold and the rule red, as compilers show
// theirs. A fault of a rule found more than once says how many times.
void AppendFaultLine(std::string& text, std::string_view name, const check::Fault& fault, bool colour);

// {"file":..,"rule":..,"offset":..,"line":..,"column":..,"message":..,"count":..}
// and, for a name that is not UTF-8, its bytes in hexadecimal as file_hex.
void AppendFaultJson(std::string& text, std::string_view name, const check::Fault& fault);

// {"file":..,"skipped":"binary"}, or another reason a name was skipped.
void AppendSkippedJson(std::string& text, std::string_view name, std::string_view why = "binary");

// {"file":..,"error":{"code":..,"reason":..}}
void AppendCheckErrorJson(std::string& text, std::string_view name, int code, std::string_view reason);

}  // namespace output
