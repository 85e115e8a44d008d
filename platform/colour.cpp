#include "platform/colour.h"

#include <string_view>

#include "platform/dos.h"
#include "platform/visibletext.h"

namespace platform {
namespace {

// The whole name is matched, "=" included, so that NO_COLOR_X or TERMINFO
// never stand in for the variable itself. Found: true, with its value.
bool FindVariable(char** environment, std::string_view nameWithEquals, std::string_view& value) {
  for (char** e = environment; e != nullptr && *e != nullptr; ++e) {
    std::string_view entry = *e;
    if (entry.starts_with(nameWithEquals)) {
      value = entry.substr(nameWithEquals.size());
      return true;
    }
  }
  return false;
}

}  // namespace

bool EnvironmentAllowsColour(char** environment) {
  std::string_view value;
  if (FindVariable(environment, "NO_COLOR=", value)) return false;
  if (!FindVariable(environment, "TERM=", value)) return false;
  return !value.empty() && value != "dumb";
}

bool ShowsColour(int fd) { return IsTerminal(fd) && EnvironmentAllowsColour(EnvironmentStrings()); }

}  // namespace platform
