#include "national/environment.h"

#include <limits>

#include "national/national.h"
#include "platform/dos.h"
#include "platform/files.h"

namespace national {
namespace {

// The environment is read afresh on every call: nothing is kept.
char** Strings() { return platform::EnvironmentStrings(); }

}  // namespace

int16_t EnvCount() {
  char** strings = Strings();
  if (strings == nullptr) return 0;
  int count = 0;
  while (strings[count] != nullptr && count < std::numeric_limits<int16_t>::max()) ++count;
  return static_cast<int16_t>(count);
}

std::string EnvString(int16_t n) {
  if (n < 1 || n > EnvCount()) return {};
  // Whole: a value cut short would name another directory.
  return Strings()[n - 1];
}

std::string GetEnvValue(std::string_view name) {
  std::string wanted = UpperCaseString(name);
  int16_t count = EnvCount();
  for (int16_t i = 1; i <= count; ++i) {
    std::string s = EnvString(i);
    // Stored strings are compared as they are, and the name matches as a
    // prefix: the first string that begins with it wins.
    if (!s.starts_with(wanted)) continue;
    size_t equals = s.find('=');
    return equals == std::string::npos ? s : s.substr(equals + 1);
  }
  return {};
}

bool FindEnvVariable(std::string_view name, std::string& value) {
  int16_t count = EnvCount();
  for (int16_t i = 1; i <= count; ++i) {
    std::string s = EnvString(i);
    if (s.size() > name.size() && s.starts_with(name) && s[name.size()] == '=') {
      value = s.substr(name.size() + 1);
      return true;
    }
  }
  return false;
}

// The path is handed out whole: a file name is never cut.
std::string ProgramPath() { return platform::RunningProgramPath(); }

bool FileExists(const std::string& name) {
  return platform::CanOpenExisting(name, platform::FileOpenMode);
}

}  // namespace national
