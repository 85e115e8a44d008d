#include "python/documents.h"

#include <array>
#include <utility>

#include "census/filecensus.h"
#include "output/figures.h"
#include "output/json.h"
#include "platform/dos.h"
#include "platform/fatal.h"
#include "python/jsonvalue.h"

namespace binding {

namespace {

struct OptionKeyword {
  const char* Name;
  bool Flags::*Member;
};

// The report options, named as the document's "options" names them. Bit i
// of FlagBits is option i: a new option is added at the end.
constexpr std::array<OptionKeyword, 7> OptionKeywords{{
    {"esclist", &Flags::EscList},
    {"details", &Flags::Details},
    {"c1", &Flags::C1},
    {"sub", &Flags::Sub},
    {"total", &Flags::Total},
    {"utf8", &Flags::Utf8},
    {"kind", &Flags::Kind},
}};

const OptionKeyword* FindKeyword(const std::string& name) {
  for (const OptionKeyword& k : OptionKeywords)
    if (name == k.Name) return &k;
  return nullptr;
}

py::object ParseJson(const std::string& text) { return PythonValueOf(text); }

}  // namespace

Flags FlagsOf(const py::kwargs& options, const char* function) {
  Flags flags;
  for (auto [key, value] : options) {
    std::string name = py::str(key);
    const OptionKeyword* k = FindKeyword(name);
    if (k == nullptr)
      throw py::type_error(std::string(function) + "() got an unexpected keyword argument '" +
                           name + "'");
    if (!PyBool_Check(value.ptr()))
      throw py::type_error(std::string(function) + "(): " + name + " must be True or False, not " +
                           std::string(py::str(py::type::of(value).attr("__name__"))));
    flags.*(k->Member) = value.ptr() == Py_True;
  }
  return flags;
}

uint32_t FlagBits(const Flags& flags) {
  uint32_t bits = 0;
  for (size_t i = 0; i < OptionKeywords.size(); ++i)
    if (flags.*(OptionKeywords[i].Member)) bits |= uint32_t{1} << i;
  return bits;
}

Flags FlagsOfBits(uint32_t bits) {
  Flags flags;
  for (size_t i = 0; i < OptionKeywords.size(); ++i)
    flags.*(OptionKeywords[i].Member) = (bits >> i & 1) != 0;
  return flags;
}

py::dict CensusDocument(const engine::CensusCounterSet& counters, const Flags& flags,
                        const std::string* path) {
  output::JsonInput input{path != nullptr ? *path : std::string(), false};
  py::dict document =
      ParseJson(output::JsonDocument(counters, flags, input, output::JsonLayout::OneLine));
  if (path == nullptr) document["input"] = py::none();
  return document;
}

py::dict ErrorDocument(const std::string& path, int error) {
  std::string text;
  output::AppendJsonErrorDocument(text, output::JsonInput{path, false}, platform::ErrorCodeOf(error),
                                  platform::ReasonText(error), output::JsonLayout::OneLine);
  return ParseJson(text);
}

std::string HeaderPathOf(const std::string& name, int fd) {
  std::string currentDirectory;
  bool known = platform::TryCurrentDirectory(currentDirectory);
  return census::HeaderPath(name, fd, known ? &currentDirectory : nullptr);
}

void AddTotal(FilesTotal& total, const FilesTotal& more) {
  output::AddFigures(total.Figures, more.Figures);
  total.Files += more.Files;
  total.Failed += more.Failed;
}

py::dict TotalDocument(const FilesTotal& total) {
  const output::FileFigures& f = total.Figures;
  py::dict d;
  d["files"] = total.Files;
  d["failed"] = total.Failed;
  d["bytes"] = f.Bytes;
  d["line_feeds"] = f.LineFeeds;
  d["carriage_returns"] = f.CarriageReturns;
  d["crlf_pairs"] = f.CrLfPairs;
  d["line_ends"] = output::LineEndStyle(f.LineFeeds, f.CarriageReturns, f.CrLfPairs);
  d["longest"] = f.Longest >= 0 ? py::object(py::int_(f.Longest)) : py::object(py::none());
  d["esc"] = f.Esc;
  d["controls"] = f.Controls;
  d["above_ascii"] = f.AboveAscii;
  d["stopped_at_sub"] = f.StoppedAtSub;
  if (total.Options.Utf8) {
    d["utf8"] = f.Utf8 == engine::Utf8Kind::PureAscii ? "pure_ascii"
                : f.Utf8 == engine::Utf8Kind::Valid   ? "valid"
                                                      : "not_valid";
  }
  return d;
}

}  // namespace binding
