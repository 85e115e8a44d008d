// The 80x25 text console on the controlling terminal. (Interface to be
// completed with the help viewer.)
#pragma once

namespace platform {

// Brings the console layer up at program start: the break key handler, and
// the terminal's restore on every way out.
void ConsoleStartup();

}  // namespace platform
