// Whether a terminal shows what the user types, control characters as
// "^C" and the like: the break key's "^C" and the progress line's "^Z" are
// then on the screen already.
#pragma once

namespace platform {

// True when the terminal on fd turns Ctrl-C into a signal (ISIG), echoes
// typed characters (ECHO) and shows control characters as ^X (ECHOCTL);
// false when fd is no terminal or cannot be asked.
bool TerminalEchoesControls(int fd);

}  // namespace platform
