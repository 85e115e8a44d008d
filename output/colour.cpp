#include "output/colour.h"

#include <string>

#include "national/environment.h"

namespace output {

// The names are matched whole, so that NO_COLOR_X or TERMINFO never stand in
// for the variables themselves.
bool EnvironmentAllowsColour() {
  std::string value;
  if (national::FindEnvVariable("NO_COLOR", value)) return false;
  if (!national::FindEnvVariable("TERM", value)) return false;
  return !value.empty() && value != "dumb";
}

}  // namespace output
