// Small services over the process environment and the file system.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace national {

// The number of NAME=value strings in the environment.
int16_t EnvCount();
// The n-th string, from 1, whole; empty when n is out of range.
std::string EnvString(int16_t n);
// The value after the first "=" of the first string that begins with the
// upper-cased name; empty when there is none.
std::string GetEnvValue(std::string_view name);
// The value of the variable of exactly that name (matched whole, "="
// included, as typed: no upper-casing); false when it is not set. An empty
// value is set.
bool FindEnvVariable(std::string_view name, std::string& value);
// The running program's full path.
std::string ProgramPath();
// True when an existing file of that name can be opened in the current
// FileOpenMode; a directory gives false.
bool FileExists(const std::string& name);

}  // namespace national
