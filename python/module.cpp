// The Python module quilven._core: census(), Summary, FilesTotal and the
// pieces the cluster functions of quilven.dask run on their workers.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/summarycodec.h"
#include "platform/listedfile.h"
#include "python/counting.h"
#include "python/documents.h"

namespace binding {
namespace {

// A census that can be fed, joined and shipped. Its fold is guarded by a
// lock, taken only with the GIL released, so that one summary used from
// several Python threads is fed one piece at a time, and no thread waits on
// the lock while it holds the GIL another needs.
struct Summary {
  Flags Options;
  census::FileCensus Census;
  // Made of ranges of a file by range_summary, each read on past its end to
  // the end of its last line: with the WHERE option only such summaries
  // join exactly (the places of a line need the whole line).
  bool Ranged = false;
  std::mutex Lock;

  explicit Summary(const Flags& options) : Options(options) {
    census::StartFileCensus(Census, options);
  }
};

// A copy of the census so far, to be finished; the summary goes on.
census::FileCensus CopyOf(Summary& s) {
  py::gil_scoped_release release;
  std::lock_guard<std::mutex> hold(s.Lock);
  return s.Census;
}

// The summary of everything fed and joined so far.
engine::RangeSummary Finished(Summary& s) {
  census::FileCensus copy = CopyOf(s);
  return engine::FinishSummary(copy.Fold);
}

std::unique_ptr<Summary> SummaryOf(const Flags& options, const engine::RangeSummary& whole,
                                   bool ranged) {
  auto s = std::make_unique<Summary>(options);
  // The summary begins with whole, which holds its own start: the empty
  // range opened before it is no start of a line of its own.
  if (options.Where) engine::StartPlaces(s->Census.Fold, s->Census.PlaceSettings, false);
  engine::AppendSummary(s->Census.Fold, whole);
  s->Ranged = ranged;
  return s;
}

void Update(Summary& s, py::handle bytes) {
  if (IsPath(bytes) || !PyObject_CheckBuffer(bytes.ptr()))
    throw py::type_error("update() needs a bytes-like object, not " +
                         std::string(py::str(py::type::of(bytes).attr("__name__"))));
  Py_buffer view{};
  if (PyObject_GetBuffer(bytes.ptr(), &view, PyBUF_C_CONTIGUOUS) != 0) throw py::error_already_set();
  std::span<const uint8_t> span(static_cast<const uint8_t*>(view.buf), static_cast<size_t>(view.len));
  InterruptWatch watch;
  bool fed = FeedWithoutGil(s.Census, span, watch, &s.Lock);
  s.Ranged = false;
  PyBuffer_Release(&view);
  if (!fed) throw py::error_already_set();
}

std::unique_ptr<Summary> Join(Summary& a, Summary& b) {
  if (!SameOptions(a.Options, b.Options))
    throw py::value_error("summaries made with different options cannot be joined");
  if (a.Options.Where && !(a.Ranged && b.Ranged))
    throw py::value_error("with where=True only summaries of ranges of a file (range_summary) "
                          "join: the places of a line need the whole line");
  engine::RangeSummary right = Finished(b);
  auto joined = SummaryOf(a.Options, Finished(a), a.Ranged && b.Ranged);
  engine::AppendSummary(joined->Census.Fold, right);
  return joined;
}

py::dict Result(Summary& s, py::object path) {
  census::FileCensus copy = CopyOf(s);
  CountedFile counted = FinishCounted(copy);
  if (path.is_none()) return CensusDocument(counted.Counters, counted.Places, s.Options, nullptr);
  if (!IsPath(path)) throw py::type_error("result(path=) needs a str or os.PathLike");
  std::string header = HeaderPathOf(PathBytes(path), -1);
  return CensusDocument(counted.Counters, counted.Places, s.Options, &header);
}

// A pickled summary: its options, whether it is made of ranges, then the
// summary's own bytes.
py::bytes State(Summary& s) {
  std::string text = OptionsState(s.Options);
  text += s.Ranged ? '\1' : '\0';
  engine::AppendEncodedSummary(text, Finished(s));
  return py::bytes(text);
}

std::unique_ptr<Summary> FromState(const py::bytes& state) {
  std::string text = state;
  std::string_view bytes(text);
  Flags options;
  engine::RangeSummary whole;
  bool good = bytes.size() > OptionsStateSize &&
              OptionsOfState(bytes.substr(0, OptionsStateSize), options) &&
              static_cast<uint8_t>(bytes[OptionsStateSize]) <= 1 &&
              engine::DecodeSummary(bytes.substr(OptionsStateSize + 1), whole);
  if (!good) throw py::value_error("not the state of a quilven.Summary (or one of another version)");
  return SummaryOf(options, whole, bytes[OptionsStateSize] == 1);
}

py::dict Census(py::handle source, const py::kwargs& options) {
  Flags flags = FlagsOf(options, "census");
  if (IsPath(source)) {
    CountedFile counted = CountPath(source, flags);
    return CensusDocument(counted.Counters, counted.Places, flags, &counted.HeaderPath);
  }
  if (PyObject_CheckBuffer(source.ptr())) {
    CountedFile counted = CountBuffer(source, flags);
    return CensusDocument(counted.Counters, counted.Places, flags, nullptr);
  }
  if (py::hasattr(source, "readinto") || py::hasattr(source, "read")) {
    CountedFile counted = CountFileObject(source, flags);
    return CensusDocument(counted.Counters, counted.Places, flags, nullptr);
  }
  throw py::type_error("census() needs a path (str or os.PathLike), a bytes-like object or a "
                       "binary file object, not " +
                       std::string(py::str(py::type::of(source).attr("__name__"))));
}

// The files of one batch, each as the many-files run counts it: a list of
// documents (an error document for a file that could not be counted) and
// their total. Ctrl-C is not caught here: the batch is ended with it.
// The documents of the files as JSON Lines, and their total.
std::pair<std::string, FilesTotal> BatchLines(const std::vector<py::object>& paths,
                                              const Flags& flags) {
  FilesTotal total{flags, {}, 0, 0};
  std::string lines;
  for (const py::object& path : paths) {
    if (!IsPath(path)) throw py::type_error("every name of the list must be a str or os.PathLike");
    try {
      CountedFile counted = CountPath(path, flags);
      AppendCensusLine(lines, counted.Counters, counted.Places, flags, counted.HeaderPath);
      output::AddFigures(total.Figures, output::FiguresOf(counted.Counters, flags));
      ++total.Files;
    } catch (py::error_already_set& e) {
      if (!e.matches(PyExc_OSError)) throw;
      int error = py::int_(e.value().attr("errno"));
      AppendErrorLine(lines, HeaderPathOf(PathBytes(path), -1), error);
      ++total.Failed;
    }
  }
  return {lines, total};
}

py::tuple CensusBatch(const std::vector<py::object>& paths, const py::kwargs& options) {
  auto [lines, total] = BatchLines(paths, FlagsOf(options, "census_batch"));
  return py::make_tuple(DocumentsOfLines(lines), total);
}

py::tuple CensusBatchLines(const std::vector<py::object>& paths, const py::kwargs& options) {
  auto [lines, total] = BatchLines(paths, FlagsOf(options, "census_batch_lines"));
  return py::make_tuple(py::bytes(lines), total);
}

// A pickled total: its options, then its numbers, in a tuple.
py::tuple TotalState(const FilesTotal& t) {
  const output::FileFigures& f = t.Figures;
  return py::make_tuple(py::bytes(OptionsState(t.Options)), t.Files, t.Failed, f.Bytes, f.LineFeeds,
                        f.CarriageReturns, f.CrLfPairs, f.Longest, f.Esc, f.Controls,
                        f.AboveAscii, f.StoppedAtSub, static_cast<int>(f.Utf8));
}

FilesTotal TotalFromState(const py::tuple& state) {
  if (state.size() != 13) throw py::value_error("not the state of a quilven.FilesTotal");
  auto n = [&state](size_t i) { return state[i].cast<int64_t>(); };
  Flags options;
  if (!OptionsOfState(state[0].cast<std::string>(), options) || n(12) < 0 || n(12) > 2)
    throw py::value_error("not the state of a quilven.FilesTotal");
  FilesTotal t{options, {}, n(1), n(2)};
  output::FileFigures& f = t.Figures;
  f.Bytes = n(3);
  f.LineFeeds = n(4);
  f.CarriageReturns = n(5);
  f.CrLfPairs = n(6);
  f.Longest = n(7);
  f.Esc = n(8);
  f.Controls = n(9);
  f.AboveAscii = n(10);
  f.StoppedAtSub = n(11) != 0;
  f.Utf8 = static_cast<engine::Utf8Kind>(n(12));
  return t;
}

}  // namespace
}  // namespace binding

PYBIND11_MODULE(_core, m) {
  namespace py = pybind11;
  using namespace binding;
  m.doc() = "The census of the bytes of a file, as the quilven program takes it.";

  m.def("census", &Census, py::arg("source"),
        "census(source, *, esclist=False, details=True, c1=False, sub=False, total=False, "
        "utf8=False)\n\n"
        "The census of a path (str or os.PathLike), of the bytes of any object with the buffer "
        "protocol, or of a binary file object read to its end: the dict of the program's --json "
        "document for the same bytes and options (input None for bytes).");

  py::class_<Summary>(m, "Summary",
                      "A census in parts: fed with update(), joined in input order with join() "
                      "or +, and pickled to a few kilobytes.")
      .def(py::init([](const py::kwargs& options) {
             return std::make_unique<Summary>(FlagsOf(options, "Summary"));
           }),
           "Summary(*, esclist=False, details=True, c1=False, sub=False, total=False, utf8=False)")
      .def("update", &Update, py::arg("bytes"), "Counts the next bytes.")
      .def_static("join", &Join, py::arg("a"), py::arg("b"),
                  "The summary of a's bytes followed by b's.")
      .def("__add__", &Join)
      .def("result", &Result, py::arg("path") = py::none(),
           "The dict of the census of everything fed and joined; with path, its input is that "
           "file's path as the program writes it.")
      .def_property_readonly("length", [](Summary& s) {
        py::gil_scoped_release release;
        std::lock_guard<std::mutex> hold(s.Lock);
        return census::FileCensusLength(s.Census);
      }, "The bytes counted (up to the SUB of the stop).")
      .def("__eq__", [](Summary& a, Summary& b) {
        return SameOptions(a.Options, b.Options) && Finished(a) == Finished(b);
      })
      .def("__repr__", [](Summary& s) {
        py::gil_scoped_release release;
        std::lock_guard<std::mutex> hold(s.Lock);
        return "<quilven.Summary of " + std::to_string(census::FileCensusLength(s.Census)) + " bytes>";
      })
      .def(py::pickle(&State, &FromState));
  // Defining __eq__ takes the hash away: a summary changes, so it has none.

  m.def("range_summary",
        [](py::handle path, int64_t start, int64_t stop, const py::kwargs& options) {
          Flags flags = FlagsOf(options, "range_summary");
          return SummaryOf(flags, SummariseFileRange(path, start, stop, flags), true);
        },
        py::arg("path"), py::arg("start"), py::arg("stop"),
        "The Summary of the bytes [start, stop) of a regular file.");

  py::class_<FilesTotal>(m, "FilesTotal", "The total line of a census of many files.")
      .def("__add__", [](const FilesTotal& a, const FilesTotal& b) {
        FilesTotal t = a;
        AddTotal(t, b);
        return t;
      })
      .def("result", &TotalDocument)
      .def(py::pickle(&TotalState, &TotalFromState));

  m.def("census_batch", &CensusBatch, py::arg("paths"),
        "The documents of the files of the list, in its order, and their FilesTotal.");
  m.def("census_batch_lines", &CensusBatchLines, py::arg("paths"),
        "census_batch with the documents as the bytes of JSON Lines, as --files0-from --json "
        "writes them: cheaper to ship from a cluster's worker than the dicts.");
  m.def("documents_of_lines", [](const py::bytes& lines) { return DocumentsOfLines(std::string(lines)); },
        py::arg("lines"), "The dicts of the documents of JSON Lines.");
}
