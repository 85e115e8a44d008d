#include "output/json.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "output/figures.h"
#include "engine/codepages.h"
#include "engine/utf8sequence.h"

namespace output {

namespace {

constexpr std::string_view HexDigits = "0123456789abcdef";
constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD
constexpr int CountsPerRow = 16;
// The digits of any 64-bit integer and its sign.
constexpr size_t NumberDigits = 20;

// The document is written straight into the caller's text, with no text of
// its own per value: a worker that reuses its text allocates nothing once
// the text has grown to a document's length.
struct Writer {
  std::string& Text;
  bool OneLine = false;
};

// An object or array being written: its own nesting and how many members
// or values it has so far.
struct Nest {
  int Depth = 0;
  int Items = 0;
};

void LineBreak(Writer& w, int depth) {
  if (w.OneLine) return;
  w.Text += '\n';
  w.Text.append(static_cast<size_t>(depth) * 2, ' ');
}

Nest Open(Writer& w, char bracket, int depth) {
  w.Text += bracket;
  return {depth, 0};
}

void Close(Writer& w, const Nest& nest, char bracket) {
  if (nest.Items > 0) LineBreak(w, nest.Depth);
  w.Text += bracket;
}

// Begins a member of the object: the separator, the name and the colon.
void Key(Writer& w, Nest& object, std::string_view name) {
  if (object.Items++ > 0) w.Text += ',';
  LineBreak(w, object.Depth + 1);
  AppendJsonString(w.Text, name);
  w.Text += w.OneLine ? ":" : ": ";
}

// Begins a value of the array: rowLength values a line, or all on one.
void Element(Writer& w, Nest& array, int rowLength = 1) {
  if (array.Items > 0) w.Text += ',';
  if (!w.OneLine) {
    if (array.Items % rowLength == 0) {
      LineBreak(w, array.Depth + 1);
    } else {
      w.Text += ' ';
    }
  }
  ++array.Items;
}

void AppendNumber(std::string& text, int64_t value) {
  std::array<char, NumberDigits> digits;
  auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  text.append(digits.data(), error == std::errc() ? end : digits.data());
}

void AppendBoolean(std::string& text, bool value) { text += value ? "true" : "false"; }
void AppendNull(std::string& text) { text += "null"; }

void NumberMember(Writer& w, Nest& object, std::string_view name, int64_t value) {
  Key(w, object, name);
  AppendNumber(w.Text, value);
}

void BooleanMember(Writer& w, Nest& object, std::string_view name, bool value) {
  Key(w, object, name);
  AppendBoolean(w.Text, value);
}

void StringMember(Writer& w, Nest& object, std::string_view name, std::string_view value) {
  Key(w, object, name);
  AppendJsonString(w.Text, value);
}

// A figure that is there only where `present` says so, null elsewhere.
void NumberOrNullMember(Writer& w, Nest& object, std::string_view name, bool present,
                        int64_t value) {
  Key(w, object, name);
  if (present) {
    AppendNumber(w.Text, value);
  } else {
    AppendNull(w.Text);
  }
}

void AppendHex(std::string& text, uint8_t b) {
  text += HexDigits[b / 16];
  text += HexDigits[b % 16];
}

void WriteInput(Writer& w, Nest& document, const JsonInput& input) {
  Key(w, document, "input");
  Nest object = Open(w, '{', 1);
  StringMember(w, object, "path", input.Path);
  // A path that is not UTF-8 cannot be given exactly as JSON text: its exact
  // bytes go beside it.
  Key(w, object, "path_hex");
  if (IsWellFormedUtf8(input.Path)) {
    AppendNull(w.Text);
  } else {
    w.Text += '"';
    w.Text += HexOfBytes(input.Path);
    w.Text += '"';
  }
  BooleanMember(w, object, "standard_input", input.StandardInput);
  Close(w, object, '}');
}

void WriteOptions(Writer& w, Nest& document, const OptionFlagSet& flags) {
  Key(w, document, "options");
  Nest object = Open(w, '{', 1);
  BooleanMember(w, object, "esclist", flags.EscList);
  BooleanMember(w, object, "details", flags.Details);
  BooleanMember(w, object, "c1", flags.C1);
  BooleanMember(w, object, "sub", flags.Sub);
  BooleanMember(w, object, "total", flags.Total);
  Close(w, object, '}');
}

// "00" to "99".
constexpr std::array<char, 200> DigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[static_cast<size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    pairs[static_cast<size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// Writes the count's digits at out, which has room for NumberDigits, and
// returns their end. The counts of most files are below 10,000: their four
// digits are put together in a register, two at a time from a table, the
// leading zeros shifted out and four bytes written whatever the number of
// digits, with no test of each digit's place.
char* PutCount(char* out, int64_t count) {
  if (count < 0 || count >= 10000) return std::to_chars(out, out + NumberDigits, count).ptr;
  auto value = static_cast<uint32_t>(count);
  uint16_t high, low;
  std::memcpy(&high, DigitPairs.data() + 2 * (value / 100), 2);
  std::memcpy(&low, DigitPairs.data() + 2 * (value % 100), 2);
  uint32_t length = 1 + (value >= 10) + (value >= 100) + (value >= 1000);
  uint32_t leading = 8 * (4 - length);
  uint32_t digits;  // the first digit at the lowest address
  if constexpr (std::endian::native == std::endian::little) {
    digits = (high | uint32_t{low} << 16) >> leading;
  } else {
    digits = (uint32_t{high} << 16 | low) << leading;
  }
  std::memcpy(out, &digits, 4);
  return out + length;
}

// The 256 counts are most of a document. They are formed in a buffer of
// their own and appended at once: an append to the text for every comma and
// number, each checking the text's room, cost more than the digits.
void WriteByteCounts(Writer& w, Nest& document, const engine::CensusCounterSet& counters) {
  constexpr int Depth = 1;
  constexpr size_t Indent = (Depth + 1) * 2;
  Key(w, document, "byte_counts");
  Nest array = Open(w, '[', Depth);
  // Each count with its comma, line break and indent at most.
  std::array<char, 256 * (2 + Indent + NumberDigits)> buffer;
  char* out = buffer.data();
  for (size_t v = 0; v < counters.CharCount.size(); ++v) {
    if (v > 0) *out++ = ',';
    if (!w.OneLine) {
      if (v % CountsPerRow == 0) {
        *out++ = '\n';
        out = std::fill_n(out, Indent, ' ');
      } else {
        *out++ = ' ';
      }
    }
    out = PutCount(out, counters.CharCount[v]);
  }
  w.Text.append(buffer.data(), static_cast<size_t>(out - buffer.data()));
  array.Items = static_cast<int>(counters.CharCount.size());
  Close(w, array, ']');
}


// The line statistics exist only where a line feed ended a line. The mean
// is the report's own two-decimal text, as a string, so that every parser
// gives the figure a person reads ("4.00", not 4).
void WriteLines(Writer& w, Nest& document, const engine::CensusCounterSet& counters) {
  int64_t lineEnds = counters.CharCount[engine::LF];
  bool measured = lineEnds > 0;
  Key(w, document, "lines");
  Nest object = Open(w, '{', 1);
  NumberMember(w, object, "line_feeds", lineEnds);
  NumberOrNullMember(w, object, "shortest", measured, counters.MinLineLength);
  Key(w, object, "mean");
  if (measured) {
    AppendJsonString(w.Text, FormatMean(ByteTotal(counters), lineEnds));
  } else {
    AppendNull(w.Text);
  }
  NumberOrNullMember(w, object, "longest", measured, counters.MaxLineLength);
  Close(w, object, '}');
}

// Each follower's object stands on one line, in either layout.
void WriteFollower(Writer& w, int byte, int64_t count) {
  std::string_view separator = w.OneLine ? "," : ", ";
  std::string_view colon = w.OneLine ? ":" : ": ";
  w.Text += "{\"byte\"";
  w.Text += colon;
  AppendNumber(w.Text, byte);
  w.Text += separator;
  w.Text += "\"count\"";
  w.Text += colon;
  AppendNumber(w.Text, count);
  w.Text += '}';
}

void WriteEsc(Writer& w, Nest& document, const engine::CensusCounterSet& counters) {
  Key(w, document, "esc");
  Nest object = Open(w, '{', 1);
  NumberMember(w, object, "total", SumOfCounts(counters.EscFollowerCount));
  Key(w, object, "followers");
  Nest array = Open(w, '[', 2);
  for (int b = 0; b < 256; ++b) {
    int64_t count = counters.EscFollowerCount[static_cast<size_t>(b)];
    if (count == 0) continue;
    Element(w, array);
    WriteFollower(w, b, count);
  }
  Close(w, array, ']');
  Close(w, object, '}');
}

// The UTF-8 verdict of the UTF8 option. Each figure is there where the
// verdict gives it, null where it does not: the characters of text that is
// not valid are not counted, nor the place of a fault in valid text.
void WriteUtf8(Writer& w, Nest& document, const engine::Utf8Verdict& v) {
  bool decoded = v.Kind != engine::Utf8Kind::Invalid;
  std::string_view verdict = v.Kind == engine::Utf8Kind::PureAscii ? "pure_ascii"
                             : v.Kind == engine::Utf8Kind::Valid   ? "valid"
                                                           : "not_valid";
  Key(w, document, "utf8");
  Nest object = Open(w, '{', 1);
  StringMember(w, object, "verdict", verdict);
  NumberOrNullMember(w, object, "code_points", decoded, v.CodePoints);
  NumberOrNullMember(w, object, "beyond_ascii", decoded, v.BeyondAscii);
  Key(w, object, "byte_order_mark");
  if (decoded) {
    AppendBoolean(w.Text, v.ByteOrderMark);
  } else {
    AppendNull(w.Text);
  }
  NumberOrNullMember(w, object, "first_fault", !decoded, v.FirstFault);
  NumberMember(w, object, "faults", v.Faults);
  Close(w, object, '}');
}

// The places of the WHERE option: each kind by its name with its count and
// its first places; null for a kind not looked for (utf8 without the UTF8
// option, long-line without a limit).
void WritePlace(Writer& w, const engine::Place& p, bool longLine) {
  std::string_view separator = w.OneLine ? "," : ", ";
  std::string_view colon = w.OneLine ? ":" : ": ";
  auto member = [&](std::string_view name, int64_t value, bool first = false) {
    if (!first) w.Text += separator;
    AppendJsonString(w.Text, name);
    w.Text += colon;
    AppendNumber(w.Text, value);
  };
  w.Text += '{';
  member("offset", p.Offset, true);
  member("line", p.Line);
  member("column", p.Column);
  w.Text += separator;
  w.Text += "\"character_column\"";
  w.Text += colon;
  if (p.CharColumn >= 0) {
    AppendNumber(w.Text, p.CharColumn);
  } else {
    AppendNull(w.Text);
  }
  member("length", p.Length);
  if (longLine) member("characters", p.Characters);
  w.Text += '}';
}

void WriteWhere(Writer& w, Nest& document, const engine::FilePlaces& places,
                const OptionFlagSet& flags) {
  engine::PlaceSettings settings{flags.PlaceLimit, flags.MaxLine, flags.Utf8};
  Key(w, document, "where");
  Nest object = Open(w, '{', 1);
  NumberMember(w, object, "places", settings.Limit);
  NumberOrNullMember(w, object, "max_line", settings.MaxLine >= 0, settings.MaxLine);
  for (size_t k = 0; k < engine::PlaceKindCount; ++k) {
    auto kind = static_cast<engine::PlaceKind>(k);
    Key(w, object, engine::PlaceKindNames[k]);
    if ((kind == engine::PlaceKind::Utf8 && !settings.Utf8) ||
        (kind == engine::PlaceKind::LongLine && settings.MaxLine < 0)) {
      AppendNull(w.Text);
      continue;
    }
    Nest entry = Open(w, '{', 2);
    NumberMember(w, entry, "count", places[k].Count);
    Key(w, entry, "places");
    Nest array = Open(w, '[', 3);
    for (const engine::Place& p : places[k].Places) {
      Element(w, array);
      WritePlace(w, p, kind == engine::PlaceKind::LongLine);
    }
    Close(w, array, ']');
    Close(w, entry, '}');
  }
  Close(w, object, '}');
}

// The text's kind of the KIND option: its name, and each figure where the
// kind gives it, null where not.
void WriteKind(Writer& w, Nest& document, const engine::TextKind& k) {
  bool unicode = k.Form != engine::TextForm::Ascii && k.Form != engine::TextForm::Binary &&
                 k.Form != engine::TextForm::SingleByte;
  bool binary = k.Form == engine::TextForm::Binary;
  Key(w, document, "kind");
  Nest object = Open(w, '{', 1);
  StringMember(w, object, "name", engine::TextFormName(k.Form));
  Key(w, object, "byte_order_mark");
  if (unicode) {
    AppendBoolean(w.Text, k.ByteOrderMark);
  } else {
    AppendNull(w.Text);
  }
  Key(w, object, "binary_reason");
  if (binary) {
    AppendJsonString(w.Text, k.Reason == engine::BinaryReason::Nul ? "nul" : "controls");
  } else {
    AppendNull(w.Text);
  }
  NumberOrNullMember(w, object, "first_nul", k.Reason == engine::BinaryReason::Nul, k.FirstNul);
  NumberOrNullMember(w, object, "control_bytes", k.Reason == engine::BinaryReason::Controls,
                     k.ControlBytes);
  Key(w, object, "code_pages");
  Nest sets = Open(w, '[', 2);
  for (size_t i = 0; i < k.ChoiceCount; ++i) {
    const engine::PageChoice& c = k.Choices[i];
    Element(w, sets);
    Nest set = Open(w, '{', 3);
    Key(w, set, "pages");
    Nest pages = Open(w, '[', 4);
    for (size_t p = 0; p < engine::CodePageCount; ++p) {
      if ((c.Pages >> p & 1) == 0) continue;
      Element(w, pages, 8);
      AppendJsonString(w.Text, engine::CodePageNames[p]);
    }
    Close(w, pages, ']');
    StringMember(w, set, "group", engine::LanguageGroups[c.Language]);
    StringMember(w, set, "language", engine::LanguageCodes[c.Language]);
    Key(w, set, "score");
    char score[16];
    std::snprintf(score, sizeof score, "%.4f", c.Score);
    w.Text += score;
    Close(w, set, '}');
  }
  Close(w, sets, ']');
  Close(w, object, '}');
}

// What every document begins with: the program, its version and the input.
Nest OpenDocument(Writer& w, const JsonInput& input) {
  Nest document = Open(w, '{', 0);
  StringMember(w, document, "program", "QUILVEN");
  StringMember(w, document, "version", ProgramVersion);
  WriteInput(w, document, input);
  return document;
}

void CloseDocument(Writer& w, const Nest& document) {
  Close(w, document, '}');
  w.Text += '\n';
}

void AppendUnicodeEscape(std::string& text, uint8_t c) {
  text += "\\u00";
  AppendHex(text, c);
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

// Printable ASCII but the quote and the backslash is its own JSON text: the
// names of the members and most paths are nothing else.
bool StandsForItself(std::string_view bytes) {
  for (char c : bytes) {
    auto b = static_cast<uint8_t>(c);
    if (b < 0x20 || b >= 0x7f || c == '"' || c == '\\') return false;
  }
  return true;
}

}  // namespace

void AppendJsonString(std::string& text, std::string_view bytes) {
  if (StandsForItself(bytes)) {
    text += '"';
    text += bytes;
    text += '"';
    return;
  }
  text += '"';
  while (!bytes.empty()) {
    size_t length = engine::WellFormedLength(bytes);
    if (length == 0) {
      text += ReplacementCharacter;
      length = 1;
    } else if (length == 1) {
      AppendEscaped(text, static_cast<uint8_t>(bytes[0]));
    } else if (engine::IsC1Control(bytes.substr(0, length))) {
      AppendUnicodeEscape(text, static_cast<uint8_t>(bytes[1]));
    } else {
      text += bytes.substr(0, length);
    }
    bytes.remove_prefix(length);
  }
  text += '"';
}

std::string JsonString(std::string_view bytes) {
  std::string text;
  AppendJsonString(text, bytes);
  return text;
}

bool IsWellFormedUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    size_t length = engine::WellFormedLength(bytes);
    if (length == 0) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

std::string HexOfBytes(std::string_view bytes) {
  std::string text;
  for (char c : bytes) AppendHex(text, static_cast<uint8_t>(c));
  return text;
}

void AppendJsonDocument(std::string& text, const engine::CensusCounterSet& counters,
                        const OptionFlagSet& flags, const JsonInput& input, JsonLayout layout) {
  Writer w{text, layout == JsonLayout::OneLine};
  Nest document = OpenDocument(w, input);
  WriteOptions(w, document, flags);
  NumberMember(w, document, "total_bytes", ByteTotal(counters));
  WriteByteCounts(w, document, counters);
  WriteLines(w, document, counters);
  NumberMember(w, document, "crlf_pairs", counters.CrLfCount);
  StringMember(w, document, "line_ends", LineEndStyle(counters));
  WriteEsc(w, document, counters);
  BooleanMember(w, document, "stopped_at_sub", StoppedAtSub(counters, flags));
  // Figures of optional verdicts follow here as objects of their own, each
  // present only when its option is on, so that a document without them
  // reads as before.
  if (flags.Utf8) WriteUtf8(w, document, counters.Utf8);
  if (flags.Kind) WriteKind(w, document, counters.Kind);
  if (flags.Where && input.Places != nullptr) WriteWhere(w, document, *input.Places, flags);
  CloseDocument(w, document);
}

std::string JsonDocument(const engine::CensusCounterSet& counters, const OptionFlagSet& flags,
                         const JsonInput& input, JsonLayout layout) {
  std::string text;
  AppendJsonDocument(text, counters, flags, input, layout);
  return text;
}

void AppendJsonErrorDocument(std::string& text, const JsonInput& input, int code,
                             std::string_view reason, JsonLayout layout) {
  Writer w{text, layout == JsonLayout::OneLine};
  Nest document = OpenDocument(w, input);
  Key(w, document, "error");
  Nest error = Open(w, '{', 1);
  NumberMember(w, error, "code", code);
  StringMember(w, error, "text", reason);
  Close(w, error, '}');
  CloseDocument(w, document);
}

}  // namespace output
