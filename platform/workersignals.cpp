/*
 * Starts worker threads while the calling thread has its signals blocked and no new-handler set,
 * then puts both back.
 */
#include "platform/workersignals.h"

#include <exception>
#include <new>
#include <pthread.h>

namespace platform {

sigset_t BlockAllSignals() {
  sigset_t all, saved;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &saved);
  return saved;
}

void RestoreSignals(const sigset_t& saved) { pthread_sigmask(SIG_SETMASK, &saved, nullptr); }

int StartWorkerThreads(std::vector<std::thread>& threads, int count,
                       const std::function<void(int)>& work) {
  sigset_t saved = BlockAllSignals();
  std::new_handler handler = std::set_new_handler(nullptr);  // a failure throws here
  int started = 0;
  for (; started < count; ++started) {
    try {
      // If the third start throws, threads 0 and 1 keep running and 2 is returned.
      threads.emplace_back(work, started);
    } catch (const std::exception&) {
      break;
    }
  }
  // Put back before the signals are, so a signal left pending meanwhile finds the handler in
  // place.
  std::set_new_handler(handler);
  RestoreSignals(saved);
  return started;
}

}  // namespace platform
