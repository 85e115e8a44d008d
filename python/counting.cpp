#include "python/counting.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "census/census.h"
#include "census/parallel.h"
#include "platform/fileinfo.h"
#include "platform/files.h"
#include "platform/listedfile.h"

namespace binding {

namespace {

// The piece fed between two looks at the clock: small enough for Ctrl-C to
// be seen within a fraction of a second, large enough that looking costs
// nothing beside the count.
constexpr size_t FeedPiece = size_t{1} << 20;
// Reads of a file by its path, and of a range: the program's stream reads.
constexpr size_t ReadSize = 65536;
// A stream that sends nothing is looked at this often for Ctrl-C.
constexpr int StreamWaitMs = 100;
// A file object is read this much at a time.
constexpr size_t ChunkSize = size_t{1} << 20;

// A Python buffer held while its bytes are counted, released with the GIL
// held.
struct HeldBuffer {
  Py_buffer View{};
  explicit HeldBuffer(py::handle source) {
    if (PyObject_GetBuffer(source.ptr(), &View, PyBUF_C_CONTIGUOUS) != 0)
      throw py::error_already_set();
  }
  ~HeldBuffer() { PyBuffer_Release(&View); }
  HeldBuffer(const HeldBuffer&) = delete;
  HeldBuffer& operator=(const HeldBuffer&) = delete;
  std::span<const uint8_t> Bytes() const {
    return {static_cast<const uint8_t*>(View.buf), static_cast<size_t>(View.len)};
  }
};

[[noreturn]] void RaiseOSError(int error, py::handle name) {
  errno = error;
  PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, name.ptr());
  throw py::error_already_set();
}

// The workers for a large file, from QUILVEN_THREADS as the program reads
// it, or one for each processor up to the program's cap.
int ChooseWorkers() {
  const char* value = std::getenv("QUILVEN_THREADS");
  if (value == nullptr || *value == '\0')
    return std::min(platform::UsableProcessorCount(), census::DefaultWorkerCap);
  int workers = 1;
  if (!census::ParseWorkerCount(value, workers))
    throw py::value_error("QUILVEN_THREADS must be a whole number from 1 to " +
                          std::to_string(census::MaxWorkers) + ", not \"" +
                          std::string(value).substr(0, 40) + "\"");
  return workers;
}

// Reads from offset (a regular file: positional reads) or from the stream
// (offset < 0) to its end and feeds the fold. Returns 0 or the errno of a
// failed read; on Ctrl-C, 0 with the watch raised.
int FeedRest(engine::RangeSummariser& fold, int fd, int64_t offset, std::vector<uint8_t>& buffer,
             InterruptWatch& watch) {
  while (!engine::SummaryStopped(fold) && !Interrupted(watch)) {
    long n;
    if (offset >= 0) {
      n = platform::ReadAt(fd, buffer.data(), buffer.size(), offset);
    } else {
      bool timedOut = false;
      n = platform::ReadSomeWithin(fd, buffer.data(), buffer.size(), StreamWaitMs, timedOut);
      if (timedOut) continue;
    }
    if (n < 0) return static_cast<int>(-n);
    if (n == 0) return 0;
    engine::FeedSummary(fold, std::span<const uint8_t>(buffer.data(), static_cast<size_t>(n)));
    if (offset >= 0) offset += n;
  }
  return 0;
}

// The census of the file open on fd, as the program's census of its input:
// the first block, then the rest of a large regular file on the range
// workers, then whatever is left (or was appended) as a stream.
int CountOpenFile(engine::RangeSummariser& fold, int fd, int64_t size, int workers,
                  InterruptWatch& watch) {
  std::vector<uint8_t> buffer(ReadSize);
  if (size < 0) return FeedRest(fold, fd, -1, buffer, watch);
  int64_t from = std::min<int64_t>(size, static_cast<int64_t>(census::BlockSize));
  if (workers < 2 || size - from < census::Parallel.Threshold) return FeedRest(fold, fd, 0, buffer, watch);
  long n = platform::ReadAt(fd, buffer.data(), static_cast<size_t>(from), 0);
  if (n < 0) return static_cast<int>(-n);
  engine::FeedSummary(fold, std::span<const uint8_t>(buffer.data(), static_cast<size_t>(n)));
  if (n < from || engine::SummaryStopped(fold)) return FeedRest(fold, fd, n, buffer, watch);
  census::ParallelOutcome out = census::CountInParallel(fd, from, size, fold.StopAtSub, from, fold.JudgeUtf8);
  if (!out.Ran) return FeedRest(fold, fd, from, buffer, watch);
  if (out.Error != 0) return out.Error;
  engine::AppendSummary(fold, out.Summary);
  if (!out.ReachedEnd) return 0;
  return FeedRest(fold, fd, from + out.Summary.Length, buffer, watch);
}

void CheckNoNul(const std::string& name) {
  if (name.find('\0') != std::string::npos) throw py::value_error("embedded null byte in the path");
}

}  // namespace

bool Interrupted(InterruptWatch& watch) {
  if (watch.Raised) return true;
  auto now = std::chrono::steady_clock::now();
  if (now < watch.Next) return false;
  watch.Next = now + InterruptWatch::CheckEvery;
  py::gil_scoped_acquire gil;
  watch.Raised = PyErr_CheckSignals() != 0;
  return watch.Raised;
}

bool FeedWithoutGil(engine::RangeSummariser& fold, std::span<const uint8_t> bytes,
                    InterruptWatch& watch, std::mutex* lock) {
  py::gil_scoped_release release;
  std::unique_lock<std::mutex> hold;
  if (lock != nullptr) hold = std::unique_lock<std::mutex>(*lock);
  while (!bytes.empty() && !engine::SummaryStopped(fold)) {
    if (Interrupted(watch)) return false;
    size_t piece = std::min(bytes.size(), FeedPiece);
    engine::FeedSummary(fold, bytes.first(piece));
    bytes = bytes.subspan(piece);
  }
  return true;
}

bool IsPath(py::handle source) {
  return PyUnicode_Check(source.ptr()) || py::hasattr(source, "__fspath__");
}

std::string PathBytes(py::handle source) {
  py::object encoded = py::module_::import("os").attr("fsencode")(source);
  return std::string(py::bytes(encoded));
}

engine::CensusCounterSet CountersOfWhole(const engine::RangeSummary& whole, const Flags& flags) {
  engine::CensusCounterSet counters = engine::CountersOf(whole);
  if (flags.Utf8) counters.Utf8 = engine::FinishVerdict(whole.Utf8, counters.CharCount);
  return counters;
}

CountedFile CountPath(py::handle source, const Flags& flags) {
  std::string name = PathBytes(source);
  CheckNoNul(name);
  int workers = ChooseWorkers();
  CountedFile counted;
  engine::RangeSummariser fold;
  engine::StartSummary(fold, flags.Sub, flags.Utf8);
  InterruptWatch watch;
  int error = 0;
  {
    py::gil_scoped_release release;
    platform::ListedFile file = platform::OpenListedFile(name);
    int64_t size = file.Size;
    if (file.Kind == platform::ListedKind::Special) {
      // A FIFO, a device: opened as the program opens its input.
      file.Fd = platform::OpenExisting(name, platform::ModeReadOnly);
      if (file.Fd < 0) file.Error = -file.Fd;
      size = -1;
    }
    if (file.Fd < 0) {
      error = file.Error;
    } else {
      error = CountOpenFile(fold, file.Fd, size, workers, watch);
      counted.HeaderPath = HeaderPathOf(name, file.Fd);
      platform::CloseListedFile(file.Fd);
    }
  }
  if (watch.Raised) throw py::error_already_set();
  if (error != 0) RaiseOSError(error, source);
  counted.Counters = CountersOfWhole(engine::FinishSummary(fold), flags);
  return counted;
}

engine::CensusCounterSet CountBuffer(py::handle source, const Flags& flags) {
  HeldBuffer held(source);
  engine::RangeSummariser fold;
  engine::StartSummary(fold, flags.Sub, flags.Utf8);
  InterruptWatch watch;
  if (!FeedWithoutGil(fold, held.Bytes(), watch)) throw py::error_already_set();
  return CountersOfWhole(engine::FinishSummary(fold), flags);
}

namespace {

void CheckBinaryFile(py::handle file) {
  py::module_ io = py::module_::import("io");
  if (py::isinstance(file, io.attr("TextIOBase")))
    throw py::type_error("census() needs a binary file object: this one is open in text mode");
  if (py::hasattr(file, "closed") && py::bool_(file.attr("closed")))
    throw py::value_error("I/O operation on a closed file");
}

// The next chunk of the file object, read into chunk (readinto) or handed
// over as its own bytes-like object (read); empty at the end.
py::object NextChunk(py::handle file, py::object& chunk, bool hasReadinto, size_t& length) {
  if (hasReadinto) {
    py::object n = file.attr("readinto")(chunk);
    if (n.is_none())
      throw py::value_error("the file object has no bytes ready: a non-blocking file cannot be counted");
    length = n.cast<size_t>();
    if (length > ChunkSize) throw py::value_error("readinto() gave more bytes than it was asked for");
    return chunk;
  }
  py::object data = file.attr("read")(ChunkSize);
  if (data.is_none())
    throw py::value_error("the file object has no bytes ready: a non-blocking file cannot be counted");
  if (PyUnicode_Check(data.ptr()))
    throw py::type_error("census() needs a binary file object: read() gave str, not bytes");
  if (!PyObject_CheckBuffer(data.ptr()))
    throw py::type_error("read() of the file object gave " +
                         std::string(py::str(py::type::of(data).attr("__name__"))) +
                         ", not a bytes-like object");
  length = static_cast<size_t>(-1);
  return data;
}

}  // namespace

engine::CensusCounterSet CountFileObject(py::handle file, const Flags& flags) {
  CheckBinaryFile(file);
  bool hasReadinto = py::hasattr(file, "readinto");
  py::object chunk = py::reinterpret_steal<py::object>(
      PyByteArray_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(ChunkSize)));
  if (!chunk) throw py::error_already_set();
  py::object view = py::memoryview(chunk);
  engine::RangeSummariser fold;
  engine::StartSummary(fold, flags.Sub, flags.Utf8);
  InterruptWatch watch;
  while (!engine::SummaryStopped(fold)) {
    size_t length = 0;
    py::object data = NextChunk(file, view, hasReadinto, length);
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    HeldBuffer held(data);
    std::span<const uint8_t> bytes = held.Bytes();
    if (length != static_cast<size_t>(-1)) bytes = bytes.first(length);
    if (bytes.empty()) break;
    if (!FeedWithoutGil(fold, bytes, watch)) throw py::error_already_set();
  }
  return CountersOfWhole(engine::FinishSummary(fold), flags);
}

engine::RangeSummary SummariseFileRange(py::handle source, int64_t start, int64_t stop,
                                        const Flags& flags) {
  if (start < 0 || stop < start) throw py::value_error("a range needs 0 <= start <= stop");
  std::string name = PathBytes(source);
  CheckNoNul(name);
  engine::RangeSummariser fold;
  engine::StartSummary(fold, flags.Sub, flags.Utf8);
  InterruptWatch watch;
  int error = 0;
  bool regular = true;
  {
    py::gil_scoped_release release;
    platform::ListedFile file = platform::OpenListedFile(name);
    regular = file.Kind != platform::ListedKind::Special;
    if (file.Fd < 0) {
      error = file.Error;
    } else {
      std::vector<uint8_t> buffer(ReadSize);
      for (int64_t at = start; at < stop && !engine::SummaryStopped(fold) && !Interrupted(watch);) {
        size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(buffer.size()), stop - at));
        long n = platform::ReadAt(file.Fd, buffer.data(), want, at);
        if (n < 0) error = static_cast<int>(-n);
        if (n <= 0) break;
        engine::FeedSummary(fold, std::span<const uint8_t>(buffer.data(), static_cast<size_t>(n)));
        at += n;
      }
      platform::CloseListedFile(file.Fd);
    }
  }
  if (watch.Raised) throw py::error_already_set();
  if (!regular) throw py::value_error("a range can be read of a regular file only");
  if (error != 0) RaiseOSError(error, source);
  return engine::FinishSummary(fold);
}

}  // namespace binding
