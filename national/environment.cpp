#include "national/environment.h"

#include "platform/files.h"

namespace national {
// Stand-in until the services are written.
int16_t EnvCount() { return 0; }
std::string EnvString(int16_t) { return {}; }
std::string GetEnvValue(std::string_view) { return {}; }
std::string ProgramPath() { return {}; }
bool FileExists(const std::string& name) {
  return platform::CanOpenExisting(name, platform::FileOpenMode);
}
}  // namespace national
