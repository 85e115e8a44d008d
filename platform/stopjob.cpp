#include "platform/stopjob.h"

#include <csignal>

namespace platform {

void StopAsTheDefaultWould() {
  struct sigaction stop {}, mine {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  ::sigaction(SIGTSTP, &stop, &mine);
  // The handler runs with SIGTSTP blocked: let the raised one through.
  sigset_t suspend;
  sigemptyset(&suspend);
  sigaddset(&suspend, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &suspend, nullptr);
  ::raise(SIGTSTP);
  ::sigprocmask(SIG_BLOCK, &suspend, nullptr);
  ::sigaction(SIGTSTP, &mine, nullptr);
}

}  // namespace platform
