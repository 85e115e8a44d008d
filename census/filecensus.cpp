/*
 * Counts one open file into a running summary, census.Fold, and turns it into counters at the end.
 * StartFileCensus must come first and FinishFileCensus last; in between, the bytes must go in file
 * order, since each step adds after what the fold already holds. Large ranges are counted by
 * workers and their summary is appended; other reads go through FeedStream, whose callbacks return
 * a negated errno to end it. Failures and stops go back to the caller as values.
 */
#include "census/filecensus.h"

#include <algorithm>
#include <vector>

#include "census/census.h"
#include "census/parallel.h"
#include "platform/breakkey.h"
#include "platform/fileinfo.h"
#include "platform/files.h"
#include "platform/pathname.h"
#include "platform/progress.h"

namespace census {

bool IsLarge(int64_t bytesLeft) { return IsLarge(bytesLeft, Parallel.Workers); }

bool IsLarge(int64_t bytesLeft, int workers) {
  return workers >= 2 && bytesLeft >= Parallel.Threshold;
}

int64_t BytesAfterFirstBlock(int64_t size) {
  return size - std::min<int64_t>(size, static_cast<int64_t>(BlockSize));
}

void StartFileCensus(FileCensus& census, const output::OptionFlagSet& flags) {
  engine::StartSummary(census.Fold, flags.Sub, flags.Utf8, flags.Kind);
  census.Where = flags.Where;
  if (!flags.Where) return;
  // The settings are kept in the census as well as given to the fold, because CountOnWorkers
  // passes the workers a pointer to them.
  census.PlaceSettings = {flags.PlaceLimit, flags.MaxLine, flags.Utf8};
  engine::StartPlaces(census.Fold, census.PlaceSettings, true);
}

namespace {

bool StopWanted(const StopWatch& watch) {
  // The caller's own test comes before the flag, and Ctrl-C is looked at only when neither is set.
  if (watch.Asked) return watch.Asked();
  if (watch.Stop == nullptr) return platform::BreakRequested();
  return watch.Stop->load(std::memory_order_relaxed);
}

}  // namespace

LargeStep CountOnWorkers(FileCensus& census, int fd, int64_t from, int64_t to, int64_t doneBefore,
                         const StopWatch& watch, int workers) {
  const engine::RangeSummariser& fold = census.Fold;
  std::function<bool()> abandon;
  if (watch.Asked) abandon = watch.Asked;
  ParallelOutcome out =
      CountInParallel(fd, from, to, fold.StopAtSub, doneBefore, fold.JudgeUtf8, abandon, workers,
                      fold.PlaceZeros, census.Where ? &census.PlaceSettings : nullptr);
  LargeStep step{.Ran = out.Ran, .Error = out.Error, .ReadRest = out.ReachedEnd};
  // Tested before anything touches the fold, so after a failure or a stop it still holds just what
  // was counted before this step.
  if (!out.Ran || out.Error != 0 || StopWanted(watch)) return step;
  if (engine::PlacesWantBytesBeyond(census.Fold)) {
    // The line in progress before the workers' bytes goes on into them.
    std::vector<uint8_t> buffer(size_t{64} << 10);
    FeedPlacesBeyondRange(census.Fold, fd, from, buffer);
  }
  engine::AppendSummary(census.Fold, out.Summary);
  step.End = from + out.Summary.Length;
  return step;
}

int FeedRegularFile(FileCensus& census, int fd, int64_t at, int64_t size, std::span<uint8_t> buffer,
                    const StopWatch& watch) {
  bool ended = false;
  return FeedStream(census, buffer, [&](std::span<uint8_t> into) -> long {
    if (ended) return 0;
    if (StopWanted(watch)) return -Cancelled;
    if (watch.Stop == nullptr) platform::ShowProgress(FileCensusLength(census));
    long n = platform::ReadAt(fd, into.data(), into.size(), at);
    if (n <= 0) return n;
    at += n;
    // A short read ends the file only once size is reached. With size 100000 and a 65536-byte
    // buffer, the second read gives 34464, at becomes 100000, and the next call returns 0 without
    // reading. A size of exactly 65536 fills the buffer, so one more read has to find the end.
    ended = static_cast<size_t>(n) < into.size() && at >= size;
    return n;
  });
}

int FeedSpecialFile(FileCensus& census, int fd, std::span<uint8_t> buffer) {
  return FeedStream(census, buffer, [&](std::span<uint8_t> into) -> long {
    int64_t done = FileCensusLength(census);
    platform::ShowProgress(done);
    for (;;) {
      if (platform::BreakRequested()) return -Cancelled;
      bool timedOut = false;
      long n = platform::ReadSomeWithin(fd, into.data(), into.size(), StreamWaitMs, timedOut);
      if (!timedOut) return n;
      platform::ShowProgress(done, true);
    }
  });
}

int CountLargeFile(FileCensus& census, int fd, int64_t size, std::span<uint8_t> buffer,
                   int64_t doneBefore, const StopWatch& watch, int workers) {
  LargeStep step = CountOnWorkers(census, fd, 0, size, doneBefore, watch, workers);
  // A stop is looked at first, because the step may then have joined nothing without setting
  // Error, and a 0 would pass for a complete count.
  if (StopWanted(watch)) return Cancelled;
  if (!step.Ran) return FeedRegularFile(census, fd, 0, size, buffer, watch);
  if (step.Error != 0) return step.Error;
  if (!step.ReadRest) return 0;
  return FeedRegularFile(census, fd, size, size, buffer, watch);
}

engine::CensusCounterSet FinishFileCensus(FileCensus& census) {
  engine::RangeSummary whole = engine::FinishSummary(census.Fold);
  engine::CensusCounterSet counters = engine::CountersOf(whole);
  if (census.Fold.JudgeUtf8) counters.Utf8 = engine::FinishVerdict(whole.Utf8, counters.CharCount);
  if (census.Fold.PlaceZeros) {
    // This verdict goes only into the kind; counters.Utf8 is filled only under JudgeUtf8.
    counters.Kind = engine::JudgeTextKind(counters.CharCount, whole.Zeros,
                                          engine::FinishVerdict(whole.Utf8, counters.CharCount));
  }
  if (census.Where) census.Places = engine::PlacesOf(whole.Places, whole.Length, counters);
  return counters;
}

std::string HeaderPath(const std::string& name, int fd, const std::string* currentDirectory) {
  const platform::LinkReader readLink = platform::SymbolicLinkTarget;
  if (!name.empty() && name[0] == '/') return platform::ExpandPath(name, "/", readLink);
  if (currentDirectory != nullptr) return platform::ExpandPath(name, *currentDirectory, readLink);
  // Without a directory, standard input keeps its empty name and is not looked up through fd.
  if (name.empty()) return name;
  std::string opened = fd >= 0 ? platform::PathOfOpenFile(fd) : std::string();
  return opened.empty() ? name : opened;
}

}  // namespace census
