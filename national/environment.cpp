#include "national/environment.h"

#include <limits>
#include <utility>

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

namespace {

// The one walk of the environment: the first of its strings, in order, that
// the test accepts.
template <typename Test>
bool FirstEnvString(Test accepts, std::string& found) {
  int16_t count = EnvCount();
  for (int16_t i = 1; i <= count; ++i) {
    std::string s = EnvString(i);
    if (accepts(s)) {
      found = std::move(s);
      return true;
    }
  }
  return false;
}

}  // namespace

std::string GetEnvValue(std::string_view name) {
  std::string wanted = UpperCaseString(name);
  // Stored strings are compared as they are, and the name matches as a
  // prefix: the first string that begins with it wins.
  std::string s;
  if (!FirstEnvString([&](const std::string& e) { return e.starts_with(wanted); }, s)) return {};
  size_t equals = s.find('=');
  return equals == std::string::npos ? s : s.substr(equals + 1);
}

bool FindEnvVariable(std::string_view name, std::string& value) {
  std::string s;
  auto named = [&](const std::string& e) {
    return e.size() > name.size() && e.starts_with(name) && e[name.size()] == '=';
  };
  if (!FirstEnvString(named, s)) return false;
  value = s.substr(name.size() + 1);
  return true;
}

// The path is handed out whole: a file name is never cut.
std::string ProgramPath() { return platform::RunningProgramPath(); }

bool FileExists(const std::string& name) {
  return platform::CanOpenExisting(name, platform::FileOpenMode);
}

}  // namespace national
