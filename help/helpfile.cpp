#include "help/helpfile.h"

namespace help {
// Stand-in until the help viewer is written.
void ShowHelp() {}
}  // namespace help
