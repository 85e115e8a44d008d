// Worker threads and signals: a worker must never run a signal handler,
// since a handler may end the program, which only the main thread does.
#pragma once

#include <csignal>

namespace platform {

// Blocks every signal in the calling thread and returns the mask it had;
// threads started meanwhile inherit the blocked mask.
sigset_t BlockAllSignals();

// Puts the calling thread's mask back.
void RestoreSignals(const sigset_t& saved);

}  // namespace platform
