// The census of the input: the reader's first block, then for a large
// regular file the rest on the workers, then every later read, all through
// the one census of a file.
#include "census/census.h"

#include <array>
#include <span>
#include <utility>

#include "census/driver.h"
#include "census/filecensus.h"
#include "platform/breakkey.h"
#include "platform/dos.h"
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

// Feeds the rest of the stream to the census. The block census gives the
// same counters however the bytes are split, so the reads can be larger
// than the reader's blocks: fewer system calls per byte. After the SUB stop
// nothing more is read: a terminal is not waited on.
void FeedRestOfStream(FileCensus& census, int64_t done) {
  InputReaderState& r = InputReader;
  std::array<uint8_t, StreamReadSize> buffer;
  FeedStream(census, buffer, [&](std::span<uint8_t> into) -> long {
    if (r.StreamEnded) return 0;
    platform::CheckBreak();
    size_t n = ReadInput(r, into.data(), into.size(), done);
    done += static_cast<int64_t>(n);
    if (n > 0) platform::ShowProgress(done);
    return static_cast<long>(n);
  });
}

// The file as its size was at the start, from position on, on the workers
// when it is large; the file position is then left after the last byte
// counted, as a sequential census leaves it. Returns whether the rest is to
// be read as a stream: always when the file is small or no worker can be
// had (nothing was read), and after the workers when they reached the end
// (what was appended meanwhile); not when a range came short, at the SUB of
// the stop or where the file shrank.
bool CountOnWorkersIfLarge(FileCensus& census, int64_t size, int64_t position) {
  InputReaderState& r = InputReader;
  if (size < 0 || position < 0 || !IsLarge(size - position)) return true;
  LargeStep step = CountOnWorkers(census, r.Fd, position, size, FileCensusLength(census));
  if (!step.Ran) return true;
  platform::CheckBreak();
  if (step.Error != 0) platform::FatalErrno(step.Error, "read input");
  platform::SetFilePosition(r.Fd, step.End, "read input");
  return step.ReadRest;
}

}  // namespace

void RunCensus(engine::FilePlaces* places) {
  InputReaderState& r = InputReader;
  int64_t size = r.FillsBlocks ? platform::RegularFileSize(r.Fd) : -1;
  int64_t position = r.FillsBlocks ? platform::FilePosition(r.Fd) : -1;
  int64_t unread = r.Filled - r.Position;
  platform::StartProgress(size >= 0 && position >= 0 ? size - position + unread : -1);
  FileCensus census;
  StartFileCensus(census, OptionFlags);
  FeedFileCensus(census, UnreadBytes());
  if (!FileCensusStopped(census) && CountOnWorkersIfLarge(census, size, position))
    FeedRestOfStream(census, FileCensusLength(census));
  CensusCounters = FinishFileCensus(census);
  if (places != nullptr) *places = std::move(census.Places);
  platform::EndProgress();
  r.Filled = r.Position = 0;
}

std::string InputPathText() {
  // The current directory is asked for only when the name needs it.
  std::string currentDirectory;
  bool absolute = !InputName.empty() && InputName[0] == '/';
  bool known = !absolute && platform::TryCurrentDirectory(currentDirectory);
  return HeaderPath(InputName, InputReader.Fd, known ? &currentDirectory : nullptr);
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
