// The census of a large regular file on worker threads. Each worker takes
// ranges of the file in order, reads them with positional reads into its own
// buffer and hands back a summary of each; the main thread waits, watches for
// Ctrl-C, shows the progress and joins the summaries in file order. Workers
// never write, never end the program and never outlive the census; a read
// error and a break come back to the caller, which decides how the run goes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/rangesummary.h"

namespace census {

inline constexpr int MaxWorkers = 256;

struct ParallelSettings {
  int Workers = 1;  // 1: the census stays on the main thread
  // Files with fewer bytes left after the first block are counted on the
  // main thread: starting the workers would cost more than they save.
  int64_t Threshold = int64_t{4} << 20;
  // Each worker's reads, into a buffer of this size: 64 KiB measured as
  // fast as 128 KiB, with less memory a worker.
  size_t WorkerReadSize = size_t{64} << 10;
  int64_t MinRangeSize = int64_t{1} << 20;
  int64_t RangesPerWorker = 8;  // enough for a slow worker not to hold up the rest
};

// Process-wide: chosen at start-up, lowered by tests.
extern ParallelSettings Parallel;

// The number of workers given as text: a whole number from 1 to MaxWorkers,
// in decimal digits only, leading zeros allowed.
bool ParseWorkerCount(std::string_view text, int& workers);

// Measured on 15 processors with 4 of them busy, a file in the page cache:
// 12 workers took three quarters of the time of 8, and 15 no less than 12.
// Up to 16 the copies out of the page cache still gain; the memory bus is
// the limit beyond.
inline constexpr int DefaultWorkerCap = 16;

struct ParallelOutcome {
  bool Ran = false;         // false: no worker could be started, nothing was read
  engine::RangeSummary Summary;     // of the bytes read from `from` on, contiguous
  bool ReachedEnd = false;  // every range was read whole: no SUB stop, no shrink
  int Error = 0;            // errno of the first failed read, in file order
};

// Counts the bytes [from, to) of the regular file open on fd. On a read
// error (Error set) or Ctrl-C (platform::BreakRequested) it returns once
// every worker has stopped, with the summary of the ranges before the fault.
// doneBefore: the bytes already counted, for the progress line. judgeUtf8:
// the summaries carry the UTF-8 verdict too; placeZeros: the places of the
// zero bytes (the text's kind). abandon: asked on the calling
// thread a few times a second in place of Ctrl-C, by a caller that watches
// for signals of its own (the Python module); true gives the census up as
// Ctrl-C does. workers: how many (0: Parallel.Workers). places: the
// summaries carry the places too (each range then reads on past its end to
// the end of its last line).
ParallelOutcome CountInParallel(int fd, int64_t from, int64_t to, bool stopAtSub,
                                int64_t doneBefore, bool judgeUtf8 = false,
                                const std::function<bool()>& abandon = {}, int workers = 0,
                                bool placeZeros = false,
                                const engine::PlaceSettings* places = nullptr);

// Feeds the summariser the bytes of fd from `at` on that its places want
// beyond its range (the rest of its last line), with positional reads into
// buffer: a few KiB first, as a line mostly ends soon. A failed read ends
// it: the range that counts those bytes meets the failure itself.
void FeedPlacesBeyondRange(engine::RangeSummariser& summariser, int fd, int64_t at,
                           std::span<uint8_t> buffer);

}  // namespace census
