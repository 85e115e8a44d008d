#include "platform/workersignals.h"

#include <pthread.h>

namespace platform {

sigset_t BlockAllSignals() {
  sigset_t all, saved;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &saved);
  return saved;
}

void RestoreSignals(const sigset_t& saved) { pthread_sigmask(SIG_SETMASK, &saved, nullptr); }

}  // namespace platform
