#include "platform/console.h"

#include "platform/breakkey.h"

namespace platform {

void ConsoleStartup() { InstallBreakHandler(); }

}  // namespace platform
