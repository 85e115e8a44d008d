#include "platform/breakkey.h"

#include <csignal>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/fatal.h"
#include "platform/files.h"

namespace platform {
namespace {

volatile std::sig_atomic_t breakFlag = 0;

void OnInterrupt(int) { breakFlag = 1; }

}  // namespace

void InstallBreakHandler() {
  // A caller that set SIGINT to be ignored (a script's background job, say)
  // asked that Ctrl-C leave the program running.
  struct sigaction previous {};
  if (::sigaction(SIGINT, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  ::sigaction(SIGINT, &action, nullptr);
}

bool BreakRequested() { return breakFlag != 0; }

void RequestBreak() { breakFlag = 1; }

void EndByBreak() {
  int tty = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (tty >= 0) {
    // Drop what was typed ahead, as the console empties its keyboard buffer.
    tcflush(tty, TCIFLUSH);
    WriteBestEffort(tty, "^C\r\n", 4);
    ::close(tty);
  } else {
    WriteBestEffort(STDERR_FILENO, "^C\r\n", 4);
  }
  EndProgram(ExitBreak);
}

void CheckBreak() {
  if (BreakRequested()) EndByBreak();
}

}  // namespace platform
