#include "census/json.h"

#include <array>
#include <cstdint>
#include <vector>

#include "census/figures.h"
#include "engine/utf8sequence.h"

namespace census {

namespace {

constexpr std::string_view HexDigits = "0123456789abcdef";
constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD
constexpr int CountsPerRow = 16;

// One member of an object, its value already written as JSON text.
struct Member {
  std::string_view Name;
  std::string Value;
};

std::string Indent(int depth) { return std::string(static_cast<size_t>(depth) * 2, ' '); }

// An object on several lines, or all on one; depth is the nesting of the
// object itself.
std::string Object(const std::vector<Member>& members, int depth, JsonLayout layout) {
  if (members.empty()) return "{}";
  bool oneLine = layout == JsonLayout::OneLine;
  std::string text = oneLine ? "{" : "{\n";
  for (size_t i = 0; i < members.size(); ++i) {
    if (!oneLine) text += Indent(depth + 1);
    text += JsonString(members[i].Name);
    text += oneLine ? ":" : ": ";
    text += members[i].Value;
    if (i + 1 < members.size()) text += ",";
    if (!oneLine) text += "\n";
  }
  return text + (oneLine ? "" : Indent(depth)) + "}";
}

// An array of already written values, one a line, or rowLength a line, or
// all on one.
std::string Array(const std::vector<std::string>& values, int depth, JsonLayout layout,
                  int rowLength = 1) {
  if (values.empty()) return "[]";
  bool oneLine = layout == JsonLayout::OneLine;
  std::string text = "[";
  for (size_t i = 0; i < values.size(); ++i) {
    if (oneLine) {
      if (i > 0) text += ',';
    } else if (i % static_cast<size_t>(rowLength) == 0) {
      text += '\n';
      text += Indent(depth + 1);
    } else {
      text += ' ';
    }
    text += values[i];
    if (!oneLine && i + 1 < values.size()) text += ',';
  }
  if (!oneLine) {
    text += '\n';
    text += Indent(depth);
  }
  return text + "]";
}

std::string Number(int64_t value) { return std::to_string(value); }
std::string Boolean(bool value) { return value ? "true" : "false"; }
const std::string Null = "null";

std::string InputObject(const JsonInput& input, JsonLayout layout) {
  // A path that is not UTF-8 cannot be given exactly as JSON text: its exact
  // bytes go beside it.
  bool exact = IsWellFormedUtf8(input.Path);
  return Object({{"path", JsonString(input.Path)},
                 {"path_hex", exact ? Null : JsonString(HexOfBytes(input.Path))},
                 {"standard_input", Boolean(input.StandardInput)}},
                1, layout);
}

std::string OptionsObject(const OptionFlagSet& flags, JsonLayout layout) {
  return Object({{"esclist", Boolean(flags.EscList)},
                 {"details", Boolean(flags.Details)},
                 {"c1", Boolean(flags.C1)},
                 {"sub", Boolean(flags.Sub)},
                 {"total", Boolean(flags.Total)}},
                1, layout);
}

std::string ByteCountsArray(const CensusCounterSet& counters, JsonLayout layout) {
  std::vector<std::string> values;
  for (int64_t count : counters.CharCount) values.push_back(Number(count));
  return Array(values, 1, layout, CountsPerRow);
}

int64_t TotalOf(const std::array<int64_t, 256>& counts) {
  int64_t total = 0;
  for (int64_t count : counts) total += count;
  return total;
}

// The line statistics exist only where a line feed ended a line. The mean
// is the report's own two-decimal text, as a string, so that every parser
// gives the figure a person reads ("4.00", not 4).
std::string LinesObject(const CensusCounterSet& counters, JsonLayout layout) {
  int64_t lineEnds = counters.CharCount[LF];
  bool measured = lineEnds > 0;
  return Object(
      {{"line_feeds", Number(lineEnds)},
       {"shortest", measured ? Number(counters.MinLineLength) : Null},
       {"mean", measured ? JsonString(FormatMean(TotalOf(counters.CharCount), lineEnds)) : Null},
       {"longest", measured ? Number(counters.MaxLineLength) : Null}},
      1, layout);
}

// Each follower's object stands on one line, in either layout.
std::string EscObject(const CensusCounterSet& counters, JsonLayout layout) {
  std::string_view separator = layout == JsonLayout::OneLine ? "," : ", ";
  std::string_view colon = layout == JsonLayout::OneLine ? ":" : ": ";
  std::vector<std::string> followers;
  for (int b = 0; b < 256; ++b) {
    int64_t count = counters.EscFollowerCount[b];
    if (count != 0)
      followers.push_back("{\"byte\"" + std::string(colon) + Number(b) + std::string(separator) +
                          "\"count\"" + std::string(colon) + Number(count) + "}");
  }
  return Object({{"total", Number(TotalOf(counters.EscFollowerCount))},
                 {"followers", Array(followers, 2, layout)}},
                1, layout);
}

// With the SUB option the census stops right after the first SUB, so a SUB
// counted means the census ended there.
bool StoppedAtSub(const CensusCounterSet& counters, const OptionFlagSet& flags) {
  return flags.Sub && counters.CharCount[SUB] > 0;
}

// The UTF-8 verdict of the UTF8 option. Each figure is there where the
// verdict gives it, null where it does not: the characters of text that is
// not valid are not counted, nor the place of a fault in valid text.
std::string Utf8Object(const Utf8Verdict& v, JsonLayout layout) {
  bool decoded = v.Kind != Utf8Kind::Invalid;
  std::string_view verdict = v.Kind == Utf8Kind::PureAscii ? "pure_ascii"
                             : v.Kind == Utf8Kind::Valid   ? "valid"
                                                           : "not_valid";
  return Object({{"verdict", JsonString(verdict)},
                 {"code_points", decoded ? Number(v.CodePoints) : Null},
                 {"beyond_ascii", decoded ? Number(v.BeyondAscii) : Null},
                 {"byte_order_mark", decoded ? Boolean(v.ByteOrderMark) : Null},
                 {"first_fault", decoded ? Null : Number(v.FirstFault)},
                 {"faults", Number(v.Faults)}},
                1, layout);
}

void AppendUnicodeEscape(std::string& text, uint8_t c) {
  text += "\\u00";
  text += HexDigits[c / 16];
  text += HexDigits[c % 16];
}

void AppendEscaped(std::string& text, uint8_t c) {
  switch (c) {
    case '"': text += "\\\""; return;
    case '\\': text += "\\\\"; return;
    case '\b': text += "\\b"; return;
    case '\f': text += "\\f"; return;
    case '\n': text += "\\n"; return;
    case '\r': text += "\\r"; return;
    case '\t': text += "\\t"; return;
    default: break;
  }
  if (c < 0x20 || c == 0x7F) {
    AppendUnicodeEscape(text, c);
  } else {
    text += static_cast<char>(c);
  }
}

}  // namespace

std::string JsonString(std::string_view bytes) {
  std::string text = "\"";
  while (!bytes.empty()) {
    size_t length = WellFormedLength(bytes);
    if (length == 0) {
      text += ReplacementCharacter;
      length = 1;
    } else if (length == 1) {
      AppendEscaped(text, static_cast<uint8_t>(bytes[0]));
    } else if (IsC1Control(bytes.substr(0, length))) {
      AppendUnicodeEscape(text, static_cast<uint8_t>(bytes[1]));
    } else {
      text += bytes.substr(0, length);
    }
    bytes.remove_prefix(length);
  }
  return text + "\"";
}

bool IsWellFormedUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    size_t length = WellFormedLength(bytes);
    if (length == 0) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

std::string HexOfBytes(std::string_view bytes) {
  std::string text;
  for (char c : bytes) {
    auto b = static_cast<uint8_t>(c);
    text += HexDigits[b / 16];
    text += HexDigits[b % 16];
  }
  return text;
}

std::string JsonDocument(const CensusCounterSet& counters, const OptionFlagSet& flags,
                         const JsonInput& input, JsonLayout layout) {
  std::vector<Member> members{
      {"program", JsonString("QUILVEN")},
      {"version", JsonString(ProgramVersion)},
      {"input", InputObject(input, layout)},
      {"options", OptionsObject(flags, layout)},
      {"total_bytes", Number(TotalOf(counters.CharCount))},
      {"byte_counts", ByteCountsArray(counters, layout)},
      {"lines", LinesObject(counters, layout)},
      {"crlf_pairs", Number(counters.CrLfCount)},
      {"line_ends", JsonString(LineEndStyle(counters))},
      {"esc", EscObject(counters, layout)},
      {"stopped_at_sub", Boolean(StoppedAtSub(counters, flags))},
  };
  // Figures of optional verdicts follow here as objects of their own, each
  // present only when its option is on, so that a document without them
  // reads as before.
  if (flags.Utf8) members.push_back({"utf8", Utf8Object(counters.Utf8, layout)});
  return Object(members, 0, layout) + "\n";
}

std::string JsonErrorDocument(const JsonInput& input, int code, std::string_view reason,
                              JsonLayout layout) {
  std::vector<Member> members{
      {"program", JsonString("QUILVEN")},
      {"version", JsonString(ProgramVersion)},
      {"input", InputObject(input, layout)},
      {"error", Object({{"code", Number(code)}, {"text", JsonString(reason)}}, 1, layout)},
  };
  return Object(members, 0, layout) + "\n";
}

}  // namespace census
