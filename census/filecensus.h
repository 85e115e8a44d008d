// The census of one open file, the same for every kind of run: the single
// input, each file of a list (whole on a file worker, or on the main
// thread when it is large or a stream) and the byte map. It is begun, given
// the bytes already read, the rest of a large regular file on the range
// workers, then the rest as a stream, and finished into counters; and the
// header's path names the file as every writer gives it.
//
// Nothing here writes (but the progress line, from the main thread), ends
// the program or watches for Ctrl-C: the callers do, as their run wants (a
// failure is fatal for the single input, one line for a listed file).
#pragma once

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "engine/counters.h"
#include "census/streamstep.h"
#include "engine/rangesummary.h"
#include "output/flags.h"

namespace census {

// Whether bytesLeft of a regular file are enough for the range workers:
// starting them costs more than they save on less. The one threshold of
// "large", for every kind of run.
bool IsLarge(int64_t bytesLeft);
// The same for that many workers (the run's own: Parallel.Workers).
bool IsLarge(int64_t bytesLeft, int workers);

// The bytes of a regular file of that size left after the reader's first
// block, which is counted before the workers start.
int64_t BytesAfterFirstBlock(int64_t size);

struct FileCensus {
  engine::RangeSummariser Fold;  // with the options of the SUB stop and the UTF-8 verdict
  // With the WHERE option: the settings of the places and, once finished,
  // the places.
  bool Where = false;
  engine::PlaceSettings PlaceSettings;
  engine::FilePlaces Places;
};

void StartFileCensus(FileCensus& census, const output::OptionFlagSet& flags);

// Counts bytes read in order.
inline void FeedFileCensus(FileCensus& census, std::span<const uint8_t> bytes) {
  engine::FeedSummary(census.Fold, bytes);
}

// True once the SUB of the stop is counted: nothing more is to be read.
inline bool FileCensusStopped(const FileCensus& census) { return engine::SummaryStopped(census.Fold); }

// The bytes counted so far.
inline int64_t FileCensusLength(const FileCensus& census) { return engine::SummaryLength(census.Fold); }

// What the large-file step did.
struct LargeStep {
  bool Ran = false;      // false: no worker could be had, nothing was read
  int Error = 0;         // errno of the first failed read, in file order
  bool ReadRest = true;  // the workers reached the end: what was appended meanwhile is to be read
  int64_t End = 0;       // the offset after the last byte counted
};

// What asks a census of a listed file to stop: on a worker its flag, on
// the main thread (no flag) Ctrl-C; or a test of the caller's own, on the
// thread that counts, in place of Ctrl-C (the Python module looks there
// for its signals).
struct StopWatch {
  const std::atomic<bool>* Stop = nullptr;
  std::function<bool()> Asked = nullptr;
};

// The bytes [from, to) of the regular file open on fd, counted on the range
// workers and joined into the census. doneBefore: the bytes counted before,
// for the progress line. A read error comes back in Error, with nothing
// joined; after Ctrl-C (platform::BreakRequested), or once the watch asks
// for a stop, nothing is joined either. Not ReadRest where a range came
// short: at the SUB of the stop or where the file shrank. workers: how many
// (0: Parallel.Workers).
LargeStep CountOnWorkers(FileCensus& census, int fd, int64_t from, int64_t to, int64_t doneBefore,
                         const StopWatch& watch = {}, int workers = 0);

// The stream step: feeds what read(buffer) delivers until it delivers
// nothing or the SUB of the stop is counted. read returns the bytes read
// into the front of buffer, 0 at the end, or -errno. Returns 0 or the errno
// of the failed read.
template <typename Read>
int FeedStream(FileCensus& census, std::span<uint8_t> buffer, Read read) {
  return FeedReads(census.Fold, buffer, read);
}

// --- A listed file: its census on any thread, every failure a value.

// The error of a census that its watch stopped.
inline constexpr int Cancelled = ECANCELED;

// The stream step of a regular file, with positional reads from offset at
// to its end (or the SUB of the stop); on the main thread the progress
// line shows the bytes counted. A short read that reaches the size
// the file had when it was opened is its end: a read more would only find
// nothing (a file that grows while it is read may end anywhere). Returns 0
// or the errno of a failed read.
int FeedRegularFile(FileCensus& census, int fd, int64_t at, int64_t size, std::span<uint8_t> buffer,
                    const StopWatch& watch);

// How long a stream may keep a census waiting before the progress line is
// drawn anew, saying that it waits.
inline constexpr int StreamWaitMs = 250;

// The stream step of a FIFO, device or socket, on the main thread: what
// arrives is counted as it comes, and after the SUB of the stop nothing
// more is waited for. The progress line shows the bytes so far, and that
// the stream waits while it sends nothing.
int FeedSpecialFile(FileCensus& census, int fd, std::span<uint8_t> buffer);

// A large regular file of that size on the main thread: the large-file
// step, then the stream step for whatever was appended while the workers
// counted, as the single input's census does; the whole file with
// positional reads where no worker can be had. doneBefore: as for
// CountOnWorkers; a member of a list gives 0, its progress line showing the
// member's bytes.
int CountLargeFile(FileCensus& census, int fd, int64_t size, std::span<uint8_t> buffer,
                   int64_t doneBefore, const StopWatch& watch = {}, int workers = 0);

// The counters of everything counted; with the UTF8 option their verdict;
// with the WHERE option the places, in census.Places.
engine::CensusCounterSet FinishFileCensus(FileCensus& census);

// The input's path as the header writes it, for the file of that name open
// on fd (-1: none; an empty name: standard input). Absolute names are made
// so from "/", others from currentDirectory where there is one; where not,
// the file that was opened still has a path, and where not even that can
// be had, the name stands as given.
std::string HeaderPath(const std::string& name, int fd, const std::string* currentDirectory);

}  // namespace census
