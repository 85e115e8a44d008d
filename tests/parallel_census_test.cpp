// The census of a large file on worker threads against the byte-at-a-time
// reference: random files cut into tiny ranges among many workers, a file
// that shrinks or grows while it is read, a read error and Ctrl-C with many
// workers (the faults come from the file layer's test seam).
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>

#include "census/census.h"
#include "census/driver.h"
#include "census/parallel.h"
#include "platform/breakkey.h"
#include "platform/fileinfo.h"
#include "tests/census_support.h"
#include "tests/counters_compare.h"
#include "tests/reference_harness.h"
#include "tests/whole_file.h"

namespace {

using census::Parallel;

std::string RandomText(std::mt19937& random, size_t size) {
  const char alphabet[] = {'a', 'b', '\r', '\n', '\x1b', '\x1b', '\x1a', '\xe6', ' '};
  std::string bytes(size, 'a');
  for (char& c : bytes) c = alphabet[random() % sizeof alphabet];
  return bytes;
}

engine::CensusCounterSet ReferenceOf(const std::string& path) {
  censustest::ReferenceCensusOfFile(path);
  return census::CensusCounters;
}

class ParallelCensus : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = Parallel;
    Parallel = census::ParallelSettings{};
    Parallel.Workers = 8;
    Parallel.Threshold = 0;  // every regular file goes to the workers
    census::OptionFlags = {};
  }
  void TearDown() override {
    Parallel = saved_;
    platform::ReadAtFaultHook = nullptr;
    census::OptionFlags = {};
  }
  censustest::ScratchDir dir_;

 private:
  census::ParallelSettings saved_;
};

TEST_F(ParallelCensus, RandomFilesInTinyRangesMatchTheReference) {
  std::mt19937 random(12);
  struct Split {
    size_t ReadSize;
    int64_t MinRangeSize, RangesPerWorker;
  } splits[] = {{1, 1, 64}, {7, 3, 16}, {64, 1000, 4}, {4096, 1, 1}};
  std::string path = dir_.File("in");
  for (int round = 0; round < 24; ++round) {
    const Split& split = splits[round % 4];
    Parallel.WorkerReadSize = split.ReadSize;
    Parallel.MinRangeSize = split.MinRangeSize;
    Parallel.RangesPerWorker = split.RangesPerWorker;
    Parallel.Workers = 1 + static_cast<int>(random() % 16);
    census::OptionFlags.Sub = round % 3 == 0;
    // Mostly past the first block, so that the workers have their share.
    size_t size = round % 6 == 0 ? random() % 30000 : census::BlockSize + random() % 60000;
    std::string bytes = RandomText(random, size);
    // A SUB late, or none, so that /S leaves work for the workers.
    if (census::OptionFlags.Sub) {
      for (char& c : bytes) c = c == '\x1a' ? 'z' : c;
      if (round % 2 == 0) bytes[random() % bytes.size()] = '\x1a';
    }
    censustest::ExpectCensusIsTheReference(path, bytes, "round " + std::to_string(round));
  }
}

// The test seam's hook acts once, on the first read of any worker, before
// that read or any other is made.
std::mutex changeLock;
bool changed = false;
std::string changedPath;
void (*change)() = nullptr;

long ChangeFileOnFirstRead(int64_t) {
  std::lock_guard<std::mutex> hold(changeLock);
  if (!changed) change();
  changed = true;
  return 0;
}

// Two workers, a range each: the first reads slowly and cuts the file short
// halfway through its range, after the second has (most likely) read all of
// its range. The census is the bytes before the cut, with no gap and
// nothing of the second range.
constexpr int64_t SecondRange = census::BlockSize + 100000;
constexpr int64_t CutAt = census::BlockSize + 12 * 4096;  // where a read begins

long ShrinkHalfwayThroughTheFirstRange(int64_t offset) {
  if (offset >= SecondRange) return 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(3));
  std::lock_guard<std::mutex> hold(changeLock);
  if (!changed && offset == CutAt) {
    changed = true;
    if (::truncate(changedPath.c_str(), CutAt) != 0) return -EIO;
  }
  return 0;
}

TEST_F(ParallelCensus, FileThatShrinksGivesTheBytesReadFromTheStart) {
  std::mt19937 random(3);
  std::string bytes = RandomText(random, static_cast<size_t>(SecondRange) + 100000);
  for (char& c : bytes) c = c == '\x1a' ? 'z' : c;
  changedPath = dir_.File("shrinks");
  censustest::WriteFileBytes(changedPath, bytes.substr(0, static_cast<size_t>(CutAt)));
  engine::CensusCounterSet want = ReferenceOf(changedPath);
  censustest::WriteFileBytes(changedPath, bytes);
  changed = false;
  platform::ReadAtFaultHook = ShrinkHalfwayThroughTheFirstRange;
  Parallel.Workers = 2;
  Parallel.RangesPerWorker = 1;
  Parallel.MinRangeSize = 1;
  Parallel.WorkerReadSize = 4096;
  censustest::CensusOfFile(changedPath);
  censustest::ExpectSameCounters(want, census::CensusCounters, "shrunk");
}

TEST_F(ParallelCensus, FileThatGrowsIsReadOnToItsNewEnd) {
  std::mt19937 random(4);
  std::string bytes = RandomText(random, 300000);
  for (char& c : bytes) c = c == '\x1a' ? 'z' : c;
  changedPath = dir_.File("grows");
  censustest::WriteFileBytes(changedPath, bytes + "tail\r\nend");
  engine::CensusCounterSet want = ReferenceOf(changedPath);
  censustest::WriteFileBytes(changedPath, bytes);
  change = [] { std::ofstream(changedPath, std::ios::binary | std::ios::app) << "tail\r\nend"; };
  changed = false;
  platform::ReadAtFaultHook = ChangeFileOnFirstRead;
  Parallel.MinRangeSize = 10000;
  censustest::CensusOfFile(changedPath);
  censustest::ExpectSameCounters(want, census::CensusCounters, "grown");
}

// A file is large from the threshold's bytes after the first block on: at
// exactly that many the workers count it (their positional reads are
// seen), one byte fewer and the main thread reads it alone.
std::atomic<int> positionalReads{0};

TEST_F(ParallelCensus, LargeFromTheThresholdAfterTheFirstBlockOn) {
  Parallel.Workers = 2;
  Parallel.Threshold = 100000;
  platform::ReadAtFaultHook = [](int64_t) -> long {
    positionalReads.fetch_add(1);
    return 0;
  };
  const int64_t atThreshold = static_cast<int64_t>(census::BlockSize) + Parallel.Threshold;
  for (int64_t size : {atThreshold - 1, atThreshold}) {
    SCOPED_TRACE(size);
    std::string path = dir_.File("edge" + std::to_string(size));
    censustest::WriteFileBytes(path, std::string(static_cast<size_t>(size), 'a'));
    positionalReads = 0;
    censustest::CensusOfFile(path);
    EXPECT_EQ(census::CensusCounters.CharCount['a'], size);
    EXPECT_EQ(positionalReads.load() > 0, size == atThreshold);
  }
}

// Reads made slow, so that workers are surely mid-census when the fault
// comes; at the exit, no worker may still be inside a read.
std::atomic<int> readsInFlight{0};
std::atomic<int> readsMade{0};

void ReportReadsStillInFlight() {
  if (readsInFlight.load() != 0) {
    const char line[] = "a worker was still reading at the exit\r\n";
    (void)!::write(1, line, sizeof line - 1);
    (void)!::write(2, line, sizeof line - 1);
  }
}

long SlowRead(int64_t offset, int64_t failFrom, int breakAt) {
  ++readsInFlight;
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  if (++readsMade == breakAt) ::kill(::getpid(), SIGINT);
  --readsInFlight;
  return offset >= failFrom ? -EIO : 0;
}

// The census of input in a death test's child, its descriptor `into` (1 or
// 2) the file out; the fork leaves the child alone with the fault hook and
// the settings.
void CensusInChildWritingTo(const std::string& input, const std::string& out, int into) {
  int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(fd, into);
  ::alarm(5);  // a census that does not stop ends by SIGALRM instead
  // Ctrl-C as at a terminal, even when the suite was started with SIGINT
  // ignored (in the background of a shell), which the program keeps.
  ::signal(SIGINT, SIG_DFL);
  std::atexit(ReportReadsStillInFlight);
  platform::InstallBreakHandler();
  censustest::CensusOfFile(input);
  std::exit(0);
}

TEST_F(ParallelCensus, ReadErrorIsOneFatalLineOnceEveryWorkerStopped) {
  std::string input = dir_.File("in"), out = dir_.File("out");
  censustest::WriteFileBytes(input, std::string(4 << 20, 'x'));
  Parallel.WorkerReadSize = 4096;
  Parallel.MinRangeSize = 64 << 10;
  platform::ReadAtFaultHook = [](int64_t offset) { return SlowRead(offset, 1 << 20, -1); };
  EXPECT_EXIT(CensusInChildWritingTo(input, out, 2), testing::ExitedWithCode(EIO), "");
  EXPECT_EQ(testing_support::ReadWholeFile(out), "Runtime error 005 at read input.\r\n");
}

TEST_F(ParallelCensus, CtrlCStopsEveryWorker) {
  std::string input = dir_.File("in"), out = dir_.File("out");
  // Tens of thousands of slow reads: more seconds of census left when the
  // break comes than the child is given.
  censustest::WriteFileBytes(input, std::string(16 << 20, 'x'));
  Parallel.WorkerReadSize = 512;
  platform::ReadAtFaultHook = [](int64_t offset) { return SlowRead(offset, INT64_MAX, 50); };
  EXPECT_EXIT(CensusInChildWritingTo(input, out, 1), testing::ExitedWithCode(255), "");
  EXPECT_EQ(testing_support::ReadWholeFile(out), "");
}

TEST(WorkerCount, WholeNumbersFromOneToTheMaximum) {
  struct Case {
    const char* Text;
    int Workers;  // 0: refused
  } cases[] = {{"1", 1}, {"4", 4}, {"256", 256}, {"016", 16}, {"0", 0},    {"257", 0},
               {"", 0},  {"-1", 0}, {"+2", 0},   {" 2", 0},   {"2 ", 0},   {"1000", 0},
               {"x", 0}, {"4x", 0}, {"99999999999", 0},
               // Leading zeros count for nothing, however many.
               {"004", 4}, {"0004", 4}, {"0000000000000000000256", 256}, {"000", 0}, {"0257", 0},
               {"00000000000000000001000", 0}};
  for (const Case& c : cases) {
    int workers = -7;
    bool ok = census::ParseWorkerCount(c.Text, workers);
    EXPECT_EQ(ok, c.Workers != 0) << '"' << c.Text << '"';
    if (ok) {
      EXPECT_EQ(workers, c.Workers) << '"' << c.Text << '"';
    }
  }
}

}  // namespace
