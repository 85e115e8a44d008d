#include "python/counting.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "census/parallel.h"
#include "platform/files.h"
#include "platform/fileinfo.h"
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
// it (at each call, so that a caller may change it), or one for each
// processor up to the program's cap.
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

void CheckNoNul(const std::string& name) {
  if (name.find('\0') != std::string::npos) throw py::value_error("embedded null byte in the path");
}

// A FIFO, a device or a socket: what arrives is counted as it comes; while
// nothing does, Ctrl-C is looked for.
int FeedSpecialFile(census::FileCensus& census, int fd, std::span<uint8_t> buffer,
                    InterruptWatch& watch) {
  return census::FeedStream(census, buffer, [&](std::span<uint8_t> into) -> long {
    for (;;) {
      if (Interrupted(watch)) return -census::Cancelled;
      bool timedOut = false;
      long n = platform::ReadSomeWithin(fd, into.data(), into.size(), StreamWaitMs, timedOut);
      if (!timedOut) return n;
    }
  });
}

// The census of the file open on fd as the program takes a file: a large
// regular one on the range workers, then what was appended meanwhile.
int CountOpenFile(census::FileCensus& census, const platform::ListedFile& file, int workers,
                  InterruptWatch& watch) {
  std::vector<uint8_t> buffer(ReadSize);
  if (file.Kind == platform::ListedKind::Special) return FeedSpecialFile(census, file.Fd, buffer, watch);
  census::StopWatch stop{.Asked = [&watch] { return Interrupted(watch); }};
  if (census::IsLarge(census::BytesAfterFirstBlock(file.Size), workers))
    return census::CountLargeFile(census, file.Fd, file.Size, buffer, 0, stop, workers);
  return census::FeedRegularFile(census, file.Fd, 0, file.Size, buffer, stop);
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

bool FeedWithoutGil(census::FileCensus& census, std::span<const uint8_t> bytes,
                    InterruptWatch& watch, std::mutex* lock) {
  py::gil_scoped_release release;
  std::unique_lock<std::mutex> hold;
  if (lock != nullptr) hold = std::unique_lock<std::mutex>(*lock);
  while (!bytes.empty() && !census::FileCensusStopped(census)) {
    if (Interrupted(watch)) return false;
    size_t piece = std::min(bytes.size(), FeedPiece);
    census::FeedFileCensus(census, bytes.first(piece));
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

CountedFile CountPath(py::handle source, const Flags& flags) {
  std::string name = PathBytes(source);
  CheckNoNul(name);
  int workers = ChooseWorkers();
  CountedFile counted;
  census::FileCensus census;
  census::StartFileCensus(census, flags);
  InterruptWatch watch;
  int error = 0;
  {
    py::gil_scoped_release release;
    platform::ListedFile file = platform::OpenListedFile(name);
    if (file.Kind == platform::ListedKind::Special) {
      // Not opened by the look-up, since opening may wait: it waits here
      // as the program's own open of its input does.
      file.Fd = platform::OpenExisting(name, platform::ModeReadOnly);
      if (file.Fd < 0) file.Error = -file.Fd;
    }
    if (file.Fd < 0) {
      error = file.Error;
    } else {
      error = CountOpenFile(census, file, workers, watch);
      counted.HeaderPath = HeaderPathOf(name, file.Fd);
      platform::CloseListedFile(file.Fd);  // read only: nothing is lost if it fails
    }
  }
  if (watch.Raised) throw py::error_already_set();
  if (error != 0) RaiseOSError(error, source);
  CountedFile finished = FinishCounted(census);
  finished.HeaderPath = counted.HeaderPath;
  return finished;
}

CountedFile FinishCounted(census::FileCensus& census) {
  CountedFile counted;
  counted.Counters = census::FinishFileCensus(census);
  counted.Places = census.Places;
  return counted;
}

CountedFile CountBuffer(py::handle source, const Flags& flags) {
  HeldBuffer held(source);
  census::FileCensus census;
  census::StartFileCensus(census, flags);
  InterruptWatch watch;
  if (!FeedWithoutGil(census, held.Bytes(), watch)) throw py::error_already_set();
  return FinishCounted(census);
}

namespace {

void CheckBinaryFile(py::handle file) {
  py::module_ io = py::module_::import("io");
  if (py::isinstance(file, io.attr("TextIOBase")))
    throw py::type_error("census() needs a binary file object: this one is open in text mode");
  if (py::hasattr(file, "closed") && py::bool_(file.attr("closed")))
    throw py::value_error("I/O operation on a closed file");
}

[[noreturn]] void RaiseNothingReady() {
  throw py::value_error("the file object has no bytes ready: a non-blocking file cannot be counted");
}

// The next chunk of the file object: read into chunk by readinto (length
// set), or handed over by read as a bytes-like object of its own. Empty at
// the end.
py::object NextChunk(py::handle file, py::object& chunk, bool hasReadinto, size_t& length) {
  if (hasReadinto) {
    py::object n = file.attr("readinto")(chunk);
    if (n.is_none()) RaiseNothingReady();
    length = n.cast<size_t>();
    if (length > ChunkSize) throw py::value_error("readinto() gave more bytes than it was asked for");
    return chunk;
  }
  py::object data = file.attr("read")(ChunkSize);
  if (data.is_none()) RaiseNothingReady();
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

CountedFile CountFileObject(py::handle file, const Flags& flags) {
  CheckBinaryFile(file);
  bool hasReadinto = py::hasattr(file, "readinto");
  py::object chunk = py::reinterpret_steal<py::object>(
      PyByteArray_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(ChunkSize)));
  if (!chunk) throw py::error_already_set();
  py::object view = py::memoryview(chunk);
  census::FileCensus census;
  census::StartFileCensus(census, flags);
  InterruptWatch watch;
  while (!census::FileCensusStopped(census)) {
    size_t length = 0;
    py::object data = NextChunk(file, view, hasReadinto, length);
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    HeldBuffer held(data);
    std::span<const uint8_t> bytes = held.Bytes();
    if (length != static_cast<size_t>(-1)) bytes = bytes.first(length);
    if (bytes.empty()) break;
    if (!FeedWithoutGil(census, bytes, watch)) throw py::error_already_set();
  }
  return FinishCounted(census);
}

engine::RangeSummary SummariseFileRange(py::handle source, int64_t start, int64_t stop,
                                        const Flags& flags) {
  if (start < 0 || stop < start) throw py::value_error("a range needs 0 <= start <= stop");
  std::string name = PathBytes(source);
  CheckNoNul(name);
  census::FileCensus census;
  census::StartFileCensus(census, flags);
  // A range after the first begins inside a line, as a range worker's does.
  if (flags.Where && start > 0) engine::StartPlaces(census.Fold, census.PlaceSettings, false);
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
      int64_t at = start;
      error = census::FeedStream(census, buffer, [&](std::span<uint8_t> into) -> long {
        if (at >= stop) return 0;
        if (Interrupted(watch)) return -census::Cancelled;
        size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(into.size()), stop - at));
        long n = platform::ReadAt(file.Fd, into.data(), want, at);
        if (n > 0) at += n;
        return n;
      });
      // The places of the range's last line want the line's end.
      if (error == 0 && at == stop) census::FeedPlacesBeyondRange(census.Fold, file.Fd, stop, buffer);
      platform::CloseListedFile(file.Fd);
    }
  }
  if (watch.Raised) throw py::error_already_set();
  if (!regular) throw py::value_error("a range can be read of a regular file only");
  if (error != 0) RaiseOSError(error, source);
  return engine::FinishSummary(census.Fold);
}

}  // namespace binding
