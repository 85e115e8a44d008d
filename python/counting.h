// The census of what a Python caller hands over: a file by its path (as the
// program counts its input, a large one on the range workers), the bytes of
// any object with the buffer protocol (read where they lie), or a binary
// file object read in chunks. The GIL is released while bytes are counted
// and taken back a few times a second to let a signal handler run, so that
// Ctrl-C raises KeyboardInterrupt at once. A failure is a Python exception.
#pragma once

#include <pybind11/pybind11.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>

#include "census/filecensus.h"
#include "engine/counters.h"
#include "engine/rangesummary.h"
#include "python/documents.h"

namespace binding {

namespace py = pybind11;

// Called with the GIL released: whether a Python signal handler has raised
// (Ctrl-C). The handlers are run at most every CheckEvery; once one has
// raised, the error is set and every later call says so.
struct InterruptWatch {
  static constexpr std::chrono::milliseconds CheckEvery{100};
  std::chrono::steady_clock::time_point Next = std::chrono::steady_clock::now() + CheckEvery;
  bool Raised = false;
};
bool Interrupted(InterruptWatch& watch);

// Feeds bytes to the census a piece at a time, with the GIL released,
// until they are fed, the SUB stop is reached or a signal handler raises
// (then false, the Python error set). With a lock, the census is fed
// holding it, taken once the GIL is released.
bool FeedWithoutGil(census::FileCensus& census, std::span<const uint8_t> bytes,
                    InterruptWatch& watch, std::mutex* lock = nullptr);

// Whether the object is a path: str or os.PathLike. Its bytes (os.fsencode)
// when it is.
bool IsPath(py::handle source);
std::string PathBytes(py::handle source);

// What a census found: its counters and, with the WHERE option, the places.
struct CountedFile {
  engine::CensusCounterSet Counters;
  engine::FilePlaces Places;
  std::string HeaderPath;  // of a path
};

// The counters and places of everything the census counted.
CountedFile FinishCounted(census::FileCensus& census);

// The census of a named file as the program takes it: OSError with the
// errno and the name when it cannot be opened or read.
CountedFile CountPath(py::handle source, const Flags& flags);

// The census of the bytes of an object with the buffer protocol, without a
// copy.
CountedFile CountBuffer(py::handle source, const Flags& flags);

// The census of what a binary file object's read gives, from where it
// stands to its end (or the SUB stop).
CountedFile CountFileObject(py::handle file, const Flags& flags);

// The summary of the bytes [start, stop) of a regular file: a range of a
// census shared out between processes, as a range worker counts it (with
// the WHERE option read on past stop to the end of its last line). A file
// shorter than stop gives the summary of the bytes it has.
engine::RangeSummary SummariseFileRange(py::handle source, int64_t start, int64_t stop,
                                        const Flags& flags);

}  // namespace binding
