// The progress line of a long census, on standard error when it is a
// terminal: how many bytes are counted, of how many when the size is known,
// and the rate. Drawn from the main thread only, a few times a second once
// the census has run for more than a second, and erased before anything else
// is written. When standard error is not a terminal nothing of it is written.
#pragma once

#include <cstdint>

namespace platform {

// Begins the progress of a census of `total` bytes (-1: not known).
void StartProgress(int64_t total);

// `done` bytes are counted so far. Cheap when nothing is to be drawn.
void ShowProgress(int64_t done);

// Erases the line if it is shown, the cursor back at the start of the empty
// line, and draws no more until the next StartProgress.
void EndProgress();

// The progress of a run over a list of files, between StartProgress and
// EndProgress: files and bytes counted, of how many files when that is
// known (filesTotal >= 0).
void ShowFileProgress(int64_t files, int64_t filesTotal, int64_t bytes);

}  // namespace platform
