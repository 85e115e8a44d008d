/*
 * Turns keyword arguments into report options, and finished counts into Python dicts. Two tables,
 * one of switches and one of numbers, drive the parsing of keywords, the comparison of option sets
 * and their fixed-length byte form, so that the three agree on which options exist. A census or
 * error document is first written as one line of JSON and then read back into Python objects; the
 * line functions stop at the text, and DocumentsOfLines does the reading later for many lines at
 * once. The dict of a total is built directly from its figures.
 */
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

// Pairs a keyword with the member it sets, so that one loop can read or write whichever switch the
// table names.
struct OptionKeyword {
  const char* Name;
  bool Flags::*Member;
};

// The report options, named as the document's "options" names them. Bit i
// of a pickled summary's options is option i: a new option is added at the
// end.
constexpr std::array<OptionKeyword, 8> OptionKeywords{{
    {"esclist", &Flags::EscList},
    {"details", &Flags::Details},
    {"c1", &Flags::C1},
    {"sub", &Flags::Sub},
    {"total", &Flags::Total},
    {"utf8", &Flags::Utf8},
    {"kind", &Flags::Kind},
    {"where", &Flags::Where},
}};

// The numbers of the places, as the program's --places= and --max-line=
// take them; max_line=None (the default) sets no limit.
struct NumberKeyword {
  const char* Name;
  int64_t Flags::*Member;
  // Both ends are allowed values.
  int64_t Least, Most;
  bool NoneAllowed;
};

// The order is part of the byte form: OptionsState writes these numbers in table order without
// names. OptionsStateSize counts eight bytes for each, so a new entry needs that constant raised
// as well.
constexpr std::array<NumberKeyword, 2> NumberKeywords{{
    {"places", &Flags::PlaceLimit, 1, 1000000, false},
    {"max_line", &Flags::MaxLine, 1, 1000000000, true},
}};

// Stands for None. It lies below the least value of both entries, so it cannot be mistaken for a
// number the caller gave.
constexpr int64_t NoNumber = -1;

// Gives a pointer into the table itself, or null for an unknown name, which lets FlagsOf try one
// table after the other.
template <typename Keyword, size_t N>
const Keyword* FindKeyword(const std::array<Keyword, N>& table, const std::string& name) {
  for (const Keyword& k : table)
    if (name == k.Name) return &k;
  return nullptr;
}

std::string TypeName(py::handle value) { return py::str(py::type::of(value).attr("__name__")); }

void SetNumber(Flags& flags, const NumberKeyword& k, py::handle value, const std::string& function) {
  std::string where = function + "(): " + k.Name;
  if (value.is_none() && k.NoneAllowed) {
    flags.*(k.Member) = NoNumber;
    return;
  }
  // bool is a subclass of int in Python, so True would pass the int check and count as 1 if it
  // were not turned away first.
  if (PyBool_Check(value.ptr()) || !PyLong_Check(value.ptr()))
    throw py::type_error(where + " must be an int, not " + TypeName(value));
  // An int too big for 64 bits sets overflow instead of raising, so 10**30 ends in the same
  // ValueError as 0 does.
  int overflow = 0;
  long long n = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
  if (overflow != 0 || n < k.Least || n > k.Most)
    throw py::value_error(where + " must be from " + std::to_string(k.Least) + " to " +
                          std::to_string(k.Most));
  flags.*(k.Member) = n;
}

// Lowest byte first, whatever the machine's byte order: 1000, which is 0x3E8, becomes E8 03 and
// six zero bytes. NoNumber becomes eight FF bytes.
void AppendNumber(std::string& text, int64_t n) {
  for (int i = 0; i < 8; ++i) text += static_cast<char>(static_cast<uint64_t>(n) >> (8 * i) & 0xFF);
}

// The reverse of AppendNumber. The text must hold at least eight bytes, which OptionsOfState
// ensures by its length check. Going through uint8_t keeps a byte such as E8 from being
// sign-extended over the higher bits.
int64_t NumberAt(std::string_view text) {
  uint64_t n = 0;
  for (int i = 0; i < 8; ++i) n |= uint64_t{static_cast<uint8_t>(text[static_cast<size_t>(i)])} << (8 * i);
  return static_cast<int64_t>(n);
}

py::object ParseJson(const std::string& text) { return PythonValueOf(text); }

}  // namespace

Flags FlagsOf(const py::kwargs& options, const char* function) {
  Flags flags;
  for (auto [key, value] : options) {
    std::string name = py::str(key);
    if (const NumberKeyword* n = FindKeyword(NumberKeywords, name)) {
      SetNumber(flags, *n, value, function);
      continue;
    }
    const OptionKeyword* k = FindKeyword(OptionKeywords, name);
    if (k == nullptr)
      throw py::type_error(std::string(function) + "() got an unexpected keyword argument '" +
                           name + "'");
    // Only the two bool objects pass: 1 or an empty list is refused rather than judged by its
    // truth.
    if (!PyBool_Check(value.ptr()))
      throw py::type_error(std::string(function) + "(): " + name + " must be True or False, not " +
                           TypeName(value));
    flags.*(k->Member) = value.ptr() == Py_True;
  }
  return flags;
}

// Compares the byte forms, so just the options in the two tables decide.
bool SameOptions(const Flags& a, const Flags& b) { return OptionsState(a) == OptionsState(b); }

std::string OptionsState(const Flags& flags) {
  uint32_t bits = 0;
  // With details and where alone set, bits is 1 << 1 | 1 << 7 = 0x82, and the text begins 82 00 00
  // 00.
  for (size_t i = 0; i < OptionKeywords.size(); ++i)
    if (flags.*(OptionKeywords[i].Member)) bits |= uint32_t{1} << i;
  std::string text;
  for (int i = 0; i < 4; ++i) text += static_cast<char>(bits >> (8 * i) & 0xFF);
  for (const NumberKeyword& k : NumberKeywords) AppendNumber(text, flags.*(k.Member));
  return text;
}

bool OptionsOfState(std::string_view text, Flags& flags) {
  if (text.size() != OptionsStateSize) return false;
  uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= uint32_t{static_cast<uint8_t>(text[static_cast<size_t>(i)])} << (8 * i);
  // A bit above the table's last entry belongs to no option known here, so the state is refused
  // rather than read with that option dropped.
  if (bits >> OptionKeywords.size() != 0) return false;
  // Decoded into a local first, so that the caller's flags are untouched when a later number is
  // refused.
  Flags decoded;
  for (size_t i = 0; i < OptionKeywords.size(); ++i)
    decoded.*(OptionKeywords[i].Member) = (bits >> i & 1) != 0;
  text.remove_prefix(4);
  for (const NumberKeyword& k : NumberKeywords) {
    int64_t n = NumberAt(text);
    // The limits are those of the keyword arguments, so a state cannot bring in a number that
    // FlagsOf would refuse; -1 passes only where None may be given.
    bool none = k.NoneAllowed && n == NoNumber;
    if (!none && (n < k.Least || n > k.Most)) return false;
    decoded.*(k.Member) = n;
    text.remove_prefix(8);
  }
  flags = decoded;
  return true;
}

py::dict CensusDocument(const engine::CensusCounterSet& counters, const engine::FilePlaces& places,
                        const Flags& flags, const std::string* path) {
  output::JsonInput input{path != nullptr ? *path : std::string(), false};
  // Without the option the writer gets no places, whatever the argument holds.
  if (flags.Where) input.Places = &places;
  py::dict document =
      ParseJson(output::JsonDocument(counters, flags, input, output::JsonLayout::OneLine));
  if (path == nullptr) document["input"] = py::none();
  return document;
}

py::dict ErrorDocument(const std::string& path, int error) {
  std::string text;
  AppendErrorLine(text, path, error);
  return ParseJson(text);
}

void AppendCensusLine(std::string& text, const engine::CensusCounterSet& counters,
                      const engine::FilePlaces& places, const Flags& flags, const std::string& path) {
  output::JsonInput input{path, false};
  if (flags.Where) input.Places = &places;
  output::AppendJsonDocument(text, counters, flags, input, output::JsonLayout::OneLine);
}

void AppendErrorLine(std::string& text, const std::string& path, int error) {
  output::AppendJsonErrorDocument(text, output::JsonInput{path, false}, platform::ErrorCodeOf(error),
                                  platform::ReasonText(error), output::JsonLayout::OneLine);
}

// Documents hold no cycles: the cycle collector, which ran again and again
// over every document read so far, is paused while they are made (a list
// of 55,000 of them was read in a third of the time).
struct CollectorPause {
#if PY_VERSION_HEX >= 0x030A0000
  // PyGC_Disable gives back the earlier state, so a collector the caller had switched off stays
  // off. The destructor also runs when a line is refused with an exception.
  int WasOn = PyGC_Disable();
  ~CollectorPause() {
    if (WasOn) PyGC_Enable();
  }
#endif
};

py::list DocumentsOfLines(std::string_view text) {
  CollectorPause pause;
  py::list documents;
  while (!text.empty()) {
    // When the last line has no line feed, end is npos. substr then takes all that is left, but
    // the removal below must use the text's size: npos + 1 would wrap to 0 and the loop would
    // never end.
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty()) documents.append(PythonValueOf(line));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return documents;
}

std::string HeaderPathOf(const std::string& name, int fd) {
  std::string currentDirectory;
  // If the current directory cannot be had, the path is still made, with null passed in its place.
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
  // A negative Longest means there is no such figure. Both arms are wrapped in py::object because
  // the conditional needs one common type.
  d["longest"] = f.Longest >= 0 ? py::object(py::int_(f.Longest)) : py::object(py::none());
  d["esc"] = f.Esc;
  d["controls"] = f.Controls;
  d["above_ascii"] = f.AboveAscii;
  d["stopped_at_sub"] = f.StoppedAtSub;
  // With the option off the key is absent, not None.
  if (total.Options.Utf8) {
    d["utf8"] = f.Utf8 == engine::Utf8Kind::PureAscii ? "pure_ascii"
                : f.Utf8 == engine::Utf8Kind::Valid   ? "valid"
                                                      : "not_valid";
  }
  return d;
}

}  // namespace binding
