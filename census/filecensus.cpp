#include "census/filecensus.h"

#include <algorithm>

#include "census/census.h"
#include "census/parallel.h"
#include "platform/breakkey.h"
#include "platform/files.h"
#include "platform/pathname.h"

namespace census {

bool IsLarge(int64_t bytesLeft) { return Parallel.Workers >= 2 && bytesLeft >= Parallel.Threshold; }

int64_t BytesAfterFirstBlock(int64_t size) {
  return size - std::min<int64_t>(size, static_cast<int64_t>(BlockSize));
}

void StartFileCensus(FileCensus& census, const output::OptionFlagSet& flags) {
  engine::StartSummary(census.Fold, flags.Sub, flags.Utf8);
}

LargeStep CountOnWorkers(FileCensus& census, int fd, int64_t from, int64_t to, int64_t doneBefore) {
  const engine::RangeSummariser& fold = census.Fold;
  ParallelOutcome out = CountInParallel(fd, from, to, fold.StopAtSub, doneBefore, fold.JudgeUtf8);
  LargeStep step{.Ran = out.Ran, .Error = out.Error, .ReadRest = out.ReachedEnd};
  if (!out.Ran || out.Error != 0 || platform::BreakRequested()) return step;
  engine::AppendSummary(census.Fold, out.Summary);
  step.End = from + out.Summary.Length;
  return step;
}

engine::CensusCounterSet FinishFileCensus(FileCensus& census) {
  engine::RangeSummary whole = engine::FinishSummary(census.Fold);
  engine::CensusCounterSet counters = engine::CountersOf(whole);
  if (census.Fold.JudgeUtf8) counters.Utf8 = engine::FinishVerdict(whole.Utf8, counters.CharCount);
  return counters;
}

std::string HeaderPath(const std::string& name, int fd, const std::string* currentDirectory) {
  const platform::LinkReader readLink = platform::SymbolicLinkTarget;
  if (!name.empty() && name[0] == '/') return platform::ExpandPath(name, "/", readLink);
  if (currentDirectory != nullptr) return platform::ExpandPath(name, *currentDirectory, readLink);
  if (name.empty()) return name;
  std::string opened = fd >= 0 ? platform::PathOfOpenFile(fd) : std::string();
  return opened.empty() ? name : opened;
}

}  // namespace census
