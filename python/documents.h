// The module's side of the program's writers: the report options as keyword
// arguments, and the census as the dict of the program's JSON document,
// made by the program's own writer and read back by Python's json, so that
// the module gives exactly the fields and values of `--json`.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/counters.h"
#include "engine/places.h"
#include "output/fileline.h"
#include "output/flags.h"

namespace binding {

namespace py = pybind11;

using Flags = output::OptionFlagSet;

// The report options from keyword arguments, each True or False (places
// and max_line numbers), the rest at the program's defaults; an unknown
// keyword is a TypeError naming it, a number out of range a ValueError.
Flags FlagsOf(const py::kwargs& options, const char* function);

bool SameOptions(const Flags& a, const Flags& b);

// The options as bytes of a fixed length, for a pickled summary, and back
// (false: not such bytes).
inline constexpr size_t OptionsStateSize = 4 + 2 * 8;
std::string OptionsState(const Flags& flags);
bool OptionsOfState(std::string_view text, Flags& flags);

// The document of a census: its counters and, with the WHERE option, its
// places. path: the input's path as the header writes it, or null for bytes
// that came from no file (then "input" is None).
py::dict CensusDocument(const engine::CensusCounterSet& counters, const engine::FilePlaces& places,
                        const Flags& flags, const std::string* path);

// The document of a file that could not be counted, as a run over many
// files writes it.
py::dict ErrorDocument(const std::string& path, int error);

// The same documents as lines of JSON Lines, added to text: what a batch of
// files ships back from a cluster's worker, cheaper to send and read than
// the dicts themselves.
void AppendCensusLine(std::string& text, const engine::CensusCounterSet& counters,
                      const engine::FilePlaces& places, const Flags& flags, const std::string& path);
void AppendErrorLine(std::string& text, const std::string& path, int error);

// The dicts of the documents of JSON Lines.
py::list DocumentsOfLines(std::string_view text);

// The input's path as the report's header writes it, for a name opened on
// fd (-1: none), from the current directory.
std::string HeaderPathOf(const std::string& name, int fd);

// The total of a run over many files: the figures of the total line, the
// files counted and those that could not be.
struct FilesTotal {
  Flags Options;
  output::FileFigures Figures;
  int64_t Files = 0;
  int64_t Failed = 0;
};

void AddTotal(FilesTotal& total, const FilesTotal& more);
py::dict TotalDocument(const FilesTotal& total);

}  // namespace binding
