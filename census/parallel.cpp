#include "census/parallel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "census/streamstep.h"
#include "platform/breakkey.h"
#include "platform/fatal.h"
#include "platform/fileinfo.h"
#include "platform/files.h"
#include "platform/progress.h"
#include "platform/workersignals.h"

namespace census {

ParallelSettings Parallel;

bool ParseWorkerCount(std::string_view text, int& workers) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
  // Leading zeros count for nothing, however many; past them at most three
  // digits can be in range, so the value never overflows.
  size_t significant = text.find_first_not_of('0');
  std::string_view digits = significant == std::string_view::npos ? "0" : text.substr(significant);
  if (digits.size() > 3) return false;
  int n = 0;
  for (char c : digits) n = n * 10 + (c - '0');
  if (n < 1 || n > MaxWorkers) return false;
  workers = n;
  return true;
}

namespace {

struct Range {
  int64_t From = 0, To = 0;
  engine::RangeSummary Summary;
  int Error = 0;          // errno of a failed read
  bool Finished = false;  // counted to its end, to a shrink, to a stop or to an error
};

struct WorkShared {
  int Fd = -1;
  bool StopAtSub = false;
  bool JudgeUtf8 = false;
  bool PlaceZeros = false;
  const engine::PlaceSettings* Places = nullptr;
  std::vector<Range>& Ranges;
  std::atomic<size_t> Next{0};
  // Ranges after this one are not wanted: an earlier one holds the SUB of
  // the stop, ends where the file shrank, or failed.
  std::atomic<size_t> Cutoff{0};
  std::atomic<bool> Abandoned{false};  // Ctrl-C
  std::atomic<int64_t> Counted{0};
  std::mutex Lock{};
  std::condition_variable AllStopped{};
  int Running = 0;
};

void LowerCutoff(WorkShared& s, size_t i) {
  size_t c = s.Cutoff.load();
  while (i < c && !s.Cutoff.compare_exchange_weak(c, i)) {
  }
}

bool Wanted(const WorkShared& s, size_t i) {
  return !s.Abandoned.load(std::memory_order_relaxed) &&
         i <= s.Cutoff.load(std::memory_order_relaxed);
}

void CountRange(WorkShared& s, size_t i, std::span<uint8_t> buffer) {
  Range& r = s.Ranges[i];
  engine::RangeSummariser summariser;
  engine::StartSummary(summariser, s.StopAtSub, s.JudgeUtf8, s.PlaceZeros);
  if (s.Places != nullptr) engine::StartPlaces(summariser, *s.Places, false);
  bool dropped = false;
  int64_t at = r.From;
  r.Error = FeedReads(summariser, buffer, [&](std::span<uint8_t> into) -> long {
    if (at >= r.To) return 0;
    if (!Wanted(s, i)) {
      dropped = true;
      return 0;
    }
    size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(into.size()), r.To - at));
    long n = platform::ReadAt(s.Fd, into.data(), want, at);
    if (n <= 0) {  // an error, or the end of a file that shrank
      LowerCutoff(s, i);
      return n;
    }
    s.Counted.fetch_add(n, std::memory_order_relaxed);
    at += n;
    return n;
  });
  if (dropped) return;
  if (engine::SummaryStopped(summariser)) LowerCutoff(s, i);
  if (r.Error == 0 && at == r.To) FeedPlacesBeyondRange(summariser, s.Fd, r.To, buffer);
  r.Summary = engine::FinishSummary(summariser);
  r.Finished = true;
}

void RunWorker(WorkShared& s, std::span<uint8_t> buffer) {
  for (;;) {
    size_t i = s.Next.fetch_add(1);
    if (i >= s.Ranges.size() || !Wanted(s, i)) break;
    CountRange(s, i, buffer);
  }
  std::lock_guard<std::mutex> hold(s.Lock);
  if (--s.Running == 0) s.AllStopped.notify_one();
}

std::vector<Range> PlanRanges(int64_t from, int64_t to, int workers) {
  int64_t length = to - from;
  int64_t count = std::clamp<int64_t>((length + Parallel.MinRangeSize - 1) / Parallel.MinRangeSize,
                                      1, workers * Parallel.RangesPerWorker);
  std::vector<Range> ranges(static_cast<size_t>(count));
  for (int64_t k = 0; k < count; ++k) {
    ranges[static_cast<size_t>(k)].From = from + length * k / count;
    ranges[static_cast<size_t>(k)].To = from + length * (k + 1) / count;
  }
  return ranges;
}

// Starts up to `workers` threads, each with its own buffer. Running counts
// them all before the first starts, so that it cannot reach 0 while one is
// yet to start; those that could not be had are taken off after.
void StartWorkers(WorkShared& s, std::vector<uint8_t>& buffers, int workers,
                  std::vector<std::thread>& threads) {
  {
    std::lock_guard<std::mutex> hold(s.Lock);
    s.Running = workers;
  }
  size_t readSize = Parallel.WorkerReadSize;
  int started = platform::StartWorkerThreads(threads, workers, [&s, &buffers, readSize](int w) {
    RunWorker(s, std::span<uint8_t>(buffers.data() + static_cast<size_t>(w) * readSize, readSize));
  });
  std::lock_guard<std::mutex> hold(s.Lock);
  s.Running -= workers - started;
}

// The main thread's part while the workers count: the progress line and
// Ctrl-C, a few times a second.
void WaitForWorkers(WorkShared& s, int64_t doneBefore, const std::function<bool()>& abandon) {
  std::unique_lock<std::mutex> hold(s.Lock);
  while (s.Running > 0) {
    s.AllStopped.wait_for(hold, std::chrono::milliseconds(20));
    if (abandon ? abandon() : platform::BreakRequested()) s.Abandoned = true;
    platform::ShowProgress(doneBefore + s.Counted.load(std::memory_order_relaxed));
  }
}

ParallelOutcome JoinRanges(const std::vector<Range>& ranges) {
  ParallelOutcome out;
  out.Ran = true;
  for (const Range& r : ranges) {
    if (r.Error != 0) {
      out.Error = r.Error;
      return out;
    }
    if (!r.Finished) return out;
    engine::AppendRange(out.Summary, r.Summary);
    if (r.Summary.Stopped || r.Summary.Length < r.To - r.From) return out;
  }
  out.ReachedEnd = true;
  return out;
}

}  // namespace

void FeedPlacesBeyondRange(engine::RangeSummariser& summariser, int fd, int64_t at,
                           std::span<uint8_t> buffer) {
  size_t size = std::min<size_t>(4096, buffer.size());
  while (engine::PlacesWantBytesBeyond(summariser)) {
    long n = platform::ReadAt(fd, buffer.data(), size, at);
    if (n <= 0) return;
    engine::FeedPlacesBeyond(summariser, buffer.first(static_cast<size_t>(n)));
    at += n;
    size = std::min(size * 2, buffer.size());
  }
}

ParallelOutcome CountInParallel(int fd, int64_t from, int64_t to, bool stopAtSub,
                                int64_t doneBefore, bool judgeUtf8,
                                const std::function<bool()>& abandon, int workers,
                                bool placeZeros, const engine::PlaceSettings* places) {
  if (workers == 0) workers = Parallel.Workers;
  // Everything is allocated before the first worker starts: running out of
  // memory is then the main thread's fatal error with no worker running.
  std::vector<Range> ranges = PlanRanges(from, to, workers);
  std::vector<uint8_t> buffers(static_cast<size_t>(workers) * Parallel.WorkerReadSize);
  std::vector<std::thread> threads;
  threads.reserve(static_cast<size_t>(workers));
  WorkShared s{.Fd = fd,
               .StopAtSub = stopAtSub,
               .JudgeUtf8 = judgeUtf8,
               .PlaceZeros = placeZeros,
               .Places = places,
               .Ranges = ranges};
  s.Cutoff = ranges.size();

  StartWorkers(s, buffers, workers, threads);
  if (threads.empty()) return {};
  WaitForWorkers(s, doneBefore, abandon);
  for (std::thread& t : threads) t.join();
  if (s.Abandoned) {
    ParallelOutcome abandoned;
    abandoned.Ran = true;
    return abandoned;
  }
  return JoinRanges(ranges);
}

}  // namespace census
