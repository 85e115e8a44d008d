// The census of the input: one fold of range summaries. The reader's first
// block and every later read are fed to one summariser; for a large regular
// file the workers' summaries are joined into it in between. The counters
// and the verdict come from the summary of the whole.
#include "census/census.h"

#include <array>
#include <span>

#include "census/driver.h"
#include "census/parallel.h"
#include "engine/rangesummary.h"
#include "platform/breakkey.h"
#include "platform/fatal.h"
#include "platform/fileinfo.h"
#include "platform/files.h"
#include "platform/progress.h"

namespace census {

engine::CensusCounterSet CensusCounters;

namespace {

// The one reader of the input, alive from OpenInput to CloseInput.
struct InputReaderState {
  int Fd = -1;
  bool OwnsFd = false;       // standard input is not closed at the end
  bool StreamEnded = false;  // a read delivered nothing: no further read is made
  bool FillsBlocks = false;  // a regular file: its reads never wait, so blocks are filled
  size_t Filled = 0;         // bytes of the current block
  size_t Position = 0;       // index of the next byte to hand out
  std::array<uint8_t, BlockSize> BlockBuffer{};
};

InputReaderState InputReader;

// The census's reads after the first block: 64 KiB measured faster than
// 20480 bytes a read, and larger reads gained nothing more.
constexpr size_t StreamReadSize = 65536;

// How long a stream may keep the census waiting before the progress line
// is drawn anew, saying that it waits.
constexpr int StreamWaitMs = 250;

// One read of the input into room bytes at into; a failure is fatal, and a
// read that delivers nothing ends the stream. Returns the bytes read. While
// a stream sends nothing, the progress line says so: `done` bytes so far.
size_t ReadInput(InputReaderState& r, uint8_t* into, size_t room, int64_t done) {
  long n;
  if (r.FillsBlocks) {
    n = platform::ReadSome(r.Fd, into, room);
  } else {
    bool timedOut = true;
    for (;;) {
      n = platform::ReadSomeWithin(r.Fd, into, room, StreamWaitMs, timedOut);
      if (!timedOut) break;
      platform::CheckBreak();
      platform::ShowProgress(done, true);
    }
  }
  if (n < 0) platform::FatalErrno(static_cast<int>(-n), "read input");
  if (n == 0) r.StreamEnded = true;
  return static_cast<size_t>(n);
}

// Reads the next block. A regular file fills it up to its end; a pipe, a
// terminal or a device hands over what has arrived, which is counted at once
// rather than held until more comes: the stream may not send more until it
// has been answered, and after a SUB nothing more is wanted.
void ReadBlock() {
  InputReaderState& r = InputReader;
  platform::CheckBreak();
  r.Filled = 0;
  r.Position = 0;
  while (r.Filled < BlockSize && !r.StreamEnded) {
    r.Filled += ReadInput(r, r.BlockBuffer.data() + r.Filled, BlockSize - r.Filled, 0);
    if (!r.FillsBlocks && r.Filled > 0) break;
  }
}

}  // namespace

void OpenInput(const std::string& name) {
  InputReaderState& r = InputReader;
  r = InputReaderState{};
  if (name.empty()) {
    r.Fd = platform::StandardInput;
    r.OwnsFd = false;
  } else {
    int fd = platform::OpenExisting(name, platform::FileOpenMode);
    if (fd < 0) platform::FatalErrno(-fd, "open input");
    r.Fd = fd;
    r.OwnsFd = true;
  }
  r.FillsBlocks = platform::RegularFileSize(r.Fd) >= 0;
  // A stream may keep the first block waiting as long as any later one: the
  // progress line says so meanwhile, and is gone before the report begins.
  if (!r.FillsBlocks) platform::StartProgress(-1);
  ReadBlock();
  if (!r.FillsBlocks) platform::EndProgress();
}

std::span<const uint8_t> UnreadBytes() {
  InputReaderState& r = InputReader;
  if (r.Position >= r.Filled && !r.StreamEnded) ReadBlock();
  return std::span<const uint8_t>(r.BlockBuffer.data() + r.Position, r.Filled - r.Position);
}

void TakeBytes(size_t count) { InputReader.Position += count; }

namespace {

// Feeds the rest of the stream to the fold. The block census gives the same
// counters however the bytes are split, so the reads can be larger than the
// reader's blocks: fewer system calls per byte. After the SUB stop nothing
// more is read: a terminal is not waited on.
void FeedRestOfStream(engine::RangeSummariser& fold, int64_t done) {
  InputReaderState& r = InputReader;
  std::array<uint8_t, StreamReadSize> buffer;
  while (!engine::SummaryStopped(fold) && !r.StreamEnded) {
    platform::CheckBreak();
    size_t n = ReadInput(r, buffer.data(), buffer.size(), done);
    if (n == 0) break;
    engine::FeedSummary(fold, std::span<const uint8_t>(buffer.data(), n));
    done += static_cast<int64_t>(n);
    platform::ShowProgress(done);
  }
}

// The file as its size was at the start, from position on, on the workers
// when it is large, joined into the fold; the file position is then left
// after the last byte counted, as a sequential census leaves it. Returns
// whether the rest is to be read as a stream: always when the file is small
// or no worker can be had (nothing was read), and after the workers when
// they reached the end (what was appended meanwhile); not when a range came
// short, at the SUB of the stop or where the file shrank.
bool FoldInParallelIfLarge(engine::RangeSummariser& fold, int64_t size, int64_t position) {
  InputReaderState& r = InputReader;
  if (Parallel.Workers < 2 || size < 0 || position < 0 || size - position < Parallel.Threshold)
    return true;
  ParallelOutcome out = CountInParallel(r.Fd, position, size, OptionFlags.Sub, engine::SummaryLength(fold),
                                        OptionFlags.Utf8);
  if (!out.Ran) return true;
  platform::CheckBreak();
  if (out.Error != 0) platform::FatalErrno(out.Error, "read input");
  engine::AppendSummary(fold, out.Summary);
  platform::SetFilePosition(r.Fd, position + out.Summary.Length, "read input");
  return out.ReachedEnd;
}

}  // namespace

void RunCensus() {
  InputReaderState& r = InputReader;
  int64_t size = r.FillsBlocks ? platform::RegularFileSize(r.Fd) : -1;
  int64_t position = r.FillsBlocks ? platform::FilePosition(r.Fd) : -1;
  int64_t unread = r.Filled - r.Position;
  platform::StartProgress(size >= 0 && position >= 0 ? size - position + unread : -1);
  engine::RangeSummariser fold;
  engine::StartSummary(fold, OptionFlags.Sub, OptionFlags.Utf8);
  engine::FeedSummary(fold, UnreadBytes());
  if (!engine::SummaryStopped(fold) && FoldInParallelIfLarge(fold, size, position))
    FeedRestOfStream(fold, engine::SummaryLength(fold));
  engine::RangeSummary whole = engine::FinishSummary(fold);
  CensusCounters = engine::CountersOf(whole);
  if (OptionFlags.Utf8) CensusCounters.Utf8 = engine::FinishVerdict(whole.Utf8, CensusCounters.CharCount);
  platform::EndProgress();
  r.Filled = r.Position = 0;
}

int InputDescriptor() { return InputReader.Fd; }

void CloseInput() {
  InputReaderState& r = InputReader;
  if (r.OwnsFd && r.Fd >= 0) platform::CloseOrFail(r.Fd, "close input");
  r.Fd = -1;
  r.OwnsFd = false;
  r.Filled = r.Position = 0;
}

}  // namespace census
