// Worker threads and signals: a worker must never run a signal handler,
// since a handler may end the program, which only the main thread does.
#pragma once

#include <csignal>
#include <functional>
#include <thread>
#include <vector>

namespace platform {

// Blocks every signal in the calling thread and returns the mask it had;
// threads started meanwhile inherit the blocked mask.
sigset_t BlockAllSignals();

// Puts the calling thread's mask back.
void RestoreSignals(const sigset_t& saved);

// Starts up to count threads, thread k running work(k), with every signal
// blocked, so that Ctrl-C and the other signals are taken by the main
// thread alone. A thread that cannot be had (no memory for it, a limit on
// threads) leaves its share to the others: the threads started are added
// to threads, and their number returned. threads is to have room for count
// already, so that nothing but the threads themselves is allocated here.
int StartWorkerThreads(std::vector<std::thread>& threads, int count,
                       const std::function<void(int)>& work);

}  // namespace platform
