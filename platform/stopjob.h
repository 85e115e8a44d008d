// Stopping the program from inside its own SIGTSTP handler, as the default
// action would have stopped it, once the handler has put the terminal in
// order; the program carries on after SIGCONT with the handler in place.
#pragma once

namespace platform {

// Async-signal-safe; called only from a SIGTSTP handler.
void StopAsTheDefaultWould();

}  // namespace platform
