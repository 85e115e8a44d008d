#include "census/census.h"

#include <cstring>
#include <span>
#include <vector>

#include "census/blockcount.h"
#include "census/driver.h"
#include "census/parallel.h"
#include "census/rangesummary.h"
#include "platform/breakkey.h"
#include "platform/fatal.h"
#include "platform/fileinfo.h"
#include "platform/files.h"
#include "platform/progress.h"

namespace census {

CensusCounterSet CensusCounters;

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

// The reads of the census after the first block: 64 KiB measured faster
// than 20480 bytes a read, and larger reads gained nothing more.
constexpr size_t CensusReadSize = 65536;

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
    long n = platform::ReadSome(r.Fd, r.BlockBuffer.data() + r.Filled, BlockSize - r.Filled);
    if (n < 0) platform::FatalErrno(static_cast<int>(-n), "read input");
    if (n == 0) r.StreamEnded = true;
    r.Filled += static_cast<size_t>(n);
    if (!r.FillsBlocks && r.Filled > 0) break;
  }
}

// True when a byte is there to hand out, reading the next block once the
// current one is used up: only when a byte is asked for, so that nothing is
// waited for after the last byte the census wants.
bool HasNextChar() {
  InputReaderState& r = InputReader;
  if (r.Position >= r.Filled && !r.StreamEnded) ReadBlock();
  return r.Position < r.Filled;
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
  ReadBlock();
}

bool ReadNextChar(uint8_t& c) {
  if (!HasNextChar()) {
    c = 0;
    return false;
  }
  c = InputReader.BlockBuffer[InputReader.Position++];
  return true;
}

bool PeekNextChar(uint8_t& c) {
  if (!HasNextChar()) {
    c = 0;
    return false;
  }
  c = InputReader.BlockBuffer[InputReader.Position];
  return true;
}

namespace {

// The bytes of a block that the census counts: all of them, or with the Sub
// flag those up to and including the first SUB.
std::span<const uint8_t> CountedPart(std::span<const uint8_t> block) {
  if (!OptionFlags.Sub) return block;
  const void* sub = std::memchr(block.data(), SUB, block.size());
  if (sub == nullptr) return block;
  return block.first(static_cast<size_t>(static_cast<const uint8_t*>(sub) - block.data()) + 1);
}

// Counts a block and, with the Utf8 flag, judges the bytes it counted.
void CountAndJudge(std::span<const uint8_t> block, CarryState& carry, Utf8Verdict& verdict) {
  CountBlock(block, OptionFlags.Sub, carry, CensusCounters);
  if (OptionFlags.Utf8) JudgeBytes(verdict, CountedPart(block));
}

// Counts the rest of the stream after the current block. The block census
// gives the same counters however the bytes are split, so the reads can be
// larger than the reader's blocks: fewer system calls per byte.
void CountRestOfStream(CarryState& carry, int64_t done, Utf8Verdict& verdict) {
  InputReaderState& r = InputReader;
  std::array<uint8_t, CensusReadSize> buffer;
  // After the SUB stop nothing more is read: a terminal is not waited on.
  while (!carry.Stopped && !r.StreamEnded) {
    platform::CheckBreak();
    long n = platform::ReadSome(r.Fd, buffer.data(), buffer.size());
    if (n < 0) platform::FatalErrno(static_cast<int>(-n), "read input");
    if (n == 0) {
      r.StreamEnded = true;
      break;
    }
    CountAndJudge(std::span<const uint8_t>(buffer.data(), static_cast<size_t>(n)), carry, verdict);
    done += n;
    platform::ShowProgress(done);
  }
}

// What the block census carries on from a summary of the input's start.
CarryState CarryAfter(const RangeSummary& start) {
  CarryState carry;
  carry.LineLength = start.Census.TrailLength;
  carry.PendingCr = start.Length > 0 && start.Census.LastByte == CR;
  carry.PendingEsc = start.Census.PendingEsc;
  carry.Stopped = start.Stopped;
  return carry;
}

// The census of a large regular file: the current block here, the rest of
// the file as its size was at the start on the workers, then whatever was
// appended meanwhile as a stream. False, with nothing read, when the file is
// small or no worker can be had.
bool CountInParallelIfLarge(int64_t size, int64_t position, Utf8Verdict& verdict) {
  InputReaderState& r = InputReader;
  if (Parallel.Workers < 2 || size < 0 || position < 0 || size - position < Parallel.Threshold)
    return false;
  std::span<const uint8_t> rest(r.BlockBuffer.data() + r.Position, r.Filled - r.Position);
  RangeSummary whole = SummariseRange(rest, OptionFlags.Sub, OptionFlags.Utf8);
  if (!whole.Stopped) {
    ParallelOutcome out =
        CountInParallel(r.Fd, position, size, OptionFlags.Sub, whole.Length, OptionFlags.Utf8);
    if (!out.Ran) return false;
    AppendRange(whole, out.Summary);
    // The file position is left after the last byte counted, as a
    // sequential census leaves it.
    platform::SetFilePosition(r.Fd, position + out.Summary.Length, "read input");
    if (out.ReachedEnd) {
      CarryState carry = CarryAfter(whole);
      CensusCounters = CountersOf(whole);
      verdict = whole.Utf8;
      CountRestOfStream(carry, whole.Length, verdict);
      return true;
    }
  }
  CensusCounters = CountersOf(whole);
  verdict = whole.Utf8;
  return true;
}

}  // namespace

void RunCensus() {
  InputReaderState& r = InputReader;
  CensusCounters = CensusCounterSet{};
  int64_t size = r.FillsBlocks ? platform::RegularFileSize(r.Fd) : -1;
  int64_t position = r.FillsBlocks ? platform::FilePosition(r.Fd) : -1;
  int64_t unread = r.Filled - r.Position;
  platform::StartProgress(size >= 0 && position >= 0 ? size - position + unread : -1);
  Utf8Verdict verdict;
  if (!CountInParallelIfLarge(size, position, verdict)) {
    CarryState carry;
    std::span<const uint8_t> rest(r.BlockBuffer.data() + r.Position, r.Filled - r.Position);
    CountAndJudge(rest, carry, verdict);
    CountRestOfStream(carry, unread, verdict);
  }
  if (OptionFlags.Utf8) CensusCounters.Utf8 = FinishVerdict(verdict, CensusCounters.CharCount);
  platform::EndProgress();
  r.Filled = r.Position = 0;
}

namespace {

// The bytes the reference census has counted, kept for the reference
// verdict when the Utf8 flag asks for one.
std::vector<uint8_t> ReferenceCounted;

bool ReadCountedChar(uint8_t& c) {
  if (!ReadNextChar(c)) return false;
  if (OptionFlags.Utf8) ReferenceCounted.push_back(c);
  return true;
}

void CountByteAtATime() {
  CensusCounterSet& k = CensusCounters;
  int64_t lineLength = 0;
  uint8_t c = 0;
  uint8_t n = 0;
  while (ReadCountedChar(c)) {
    k.CharCount[c]++;
    switch (c) {
      case CR:
        if (PeekNextChar(n) && n == LF) k.CrLfCount++;
        lineLength++;
        break;
      case LF:
        if (lineLength < k.MinLineLength) k.MinLineLength = lineLength;
        if (lineLength > k.MaxLineLength) k.MaxLineLength = lineLength;
        lineLength = 0;
        break;
      case ESC:
        if (PeekNextChar(n)) {
          k.EscFollowerCount[n]++;
          if (n == ESC) {  // the second ESC of a pair is taken with the first
            ReadCountedChar(n);
            k.CharCount[ESC]++;
            lineLength++;
          }
        }
        lineLength++;
        break;
      case SUB:
        lineLength++;
        if (OptionFlags.Sub) return;
        break;
      default:
        lineLength++;
        break;
    }
  }
}

}  // namespace

void RunReferenceCensus() {
  CensusCounters = CensusCounterSet{};
  ReferenceCounted.clear();
  CountByteAtATime();
  if (OptionFlags.Utf8) CensusCounters.Utf8 = JudgeReference(ReferenceCounted);
  ReferenceCounted = std::vector<uint8_t>();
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
