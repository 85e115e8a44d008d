#include "platform/breakkey.h"

#include <csignal>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/fatal.h"
#include "platform/files.h"
#include "platform/progress.h"
#include "platform/terminalecho.h"

namespace platform {
namespace {

volatile std::sig_atomic_t breakFlag = 0;
// Set when the signal came from the kernel, that is from the terminal's own
// Ctrl-C, not from kill.
volatile std::sig_atomic_t breakFromTerminal = 0;

void OnInterrupt(int, siginfo_t* info, void*) {
  if (info != nullptr && info->si_code == SI_KERNEL) breakFromTerminal = 1;
  breakFlag = 1;
}

// A terminal that turned Ctrl-C into the signal has already echoed it as
// "^C" when it shows control characters that way.
bool TerminalShowedBreak(int tty) { return breakFromTerminal && TerminalEchoesControls(tty); }

}  // namespace

void InstallBreakHandler() {
  // A caller that set SIGINT to be ignored (a script's background job, say)
  // asked that Ctrl-C leave the program running.
  struct sigaction previous {};
  if (::sigaction(SIGINT, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_sigaction = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO;
  ::sigaction(SIGINT, &action, nullptr);
}

bool BreakRequested() { return breakFlag != 0; }

void RequestBreak() { breakFlag = 1; }

void EndByBreak() {
  // The terminal echoed "^C" over the progress line's start; blanking the
  // line takes it away, so it is written again on the empty row.
  bool lineBlanked = ProgressLineShown();
  EndProgress();
  int tty = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (tty >= 0) {
    // Drop what was typed ahead, as the console empties its keyboard buffer.
    tcflush(tty, TCIFLUSH);
    if (TerminalShowedBreak(tty) && !lineBlanked) {
      WriteBestEffort(tty, "\r\n", 2);
    } else {
      WriteBestEffort(tty, "^C\r\n", 4);
    }
    ::close(tty);
  } else {
    WriteBestEffort(StandardError, "^C\r\n", 4);
  }
  EndProgram(ExitBreak);
}

void CheckBreak() {
  if (BreakRequested()) EndByBreak();
}

}  // namespace platform
