/*
 * Reads the terminal's local modes and tests three flags together: one missing gives false.
 */
#include "platform/terminalecho.h"

#include <termios.h>

namespace platform {

bool TerminalEchoesControls(int fd) {
  termios mode{};
  if (::tcgetattr(fd, &mode) != 0) return false;
  const tcflag_t showsIt = ISIG | ECHO | ECHOCTL;
  return (mode.c_lflag & showsIt) == showsIt;
}

}  // namespace platform
