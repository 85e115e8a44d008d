#include "output/kindwords.h"
#include "output/report.h"

#include <algorithm>
#include <string>
#include <vector>
#include <string_view>

#include "output/figures.h"

namespace output {

std::array<std::array<char, 3>, 256> CharNameTable{};

namespace {

constexpr std::string_view DigitTable = "0123456789ABCDEF";

constexpr std::array<uint8_t, 256> MakePartnerTable() {
  std::array<uint8_t, 256> t{};
  for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<uint8_t>(c - 32);
  t[123] = 91;   // { [
  t[124] = 92;   // | backslash
  t[125] = 93;   // } ]
  t[129] = 154;  // u-umlaut
  t[130] = 144;  // e-acute
  t[132] = 142;  // a-umlaut
  t[134] = 143;  // a-ring
  t[135] = 128;  // c-cedilla
  t[145] = 146;  // ae
  t[155] = 157;  // o-slash
  // Stored the other way round from the rest, at the capital N-tilde and
  // naming the small one; kept so, as the report has always shown it.
  t[165] = 164;
  return t;
}

// The names of codes 0 to 31, each three characters.
constexpr std::array<std::string_view, 32> ControlNames{
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS ", "HT ", "LF ",
    "VT ", "FF ", "CR ", "SO ", "SI ", "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM ", "SUB", "ESC", "FS ", "GS ", "RS ", "US "};

void SetName(int code, std::string_view name) {
  for (size_t k = 0; k < 3; ++k) CharNameTable[code][k] = name[k];
}

std::string_view NameOf(uint8_t code) {
  return std::string_view(CharNameTable[code].data(), CharNameTable[code].size());
}

// The report's stream, its counters and its options, for every piece of it.
struct Report {
  platform::TextStream& Stream;
  const engine::CensusCounterSet& Counters;
  const OptionFlagSet& Flags;
};

void Write(platform::TextStream& stream, std::string_view text) { platform::StreamWrite(stream, text); }

// A figure in its field. The fixed layout lets a figure that fills its
// field touch what stands before it; on screen, where a person reads the
// figures, it gets one blank before it. Files and pipes keep the layout
// byte for byte: a stored report or a caller may rely on it.
void WriteFigure(platform::TextStream& stream, const std::string& text, int width) {
  bool fills = static_cast<int>(text.size()) >= width;
  if (fills && stream.AtTerminal) Write(stream, " ");
  Write(stream, RightAligned(text, static_cast<size_t>(std::max(width, 0))));
}
void WriteField(platform::TextStream& stream, int64_t value, int width) {
  WriteFigure(stream, std::to_string(value), width);
}
void EndLine(platform::TextStream& stream) { platform::StreamWriteLineEnd(stream); }

// A name column: a byte named by itself shows its glyph at a terminal.
void WriteName(platform::TextStream& stream, uint8_t code) {
  platform::StreamWriteCharacters(stream, NameOf(code));
}

// Positions 1 to 18 of a per-character line: hex code, decimal code, name,
// count.
void WriteCharacterPart(platform::TextStream& stream, uint8_t code, int64_t count) {
  WriteHexByte(stream, code);
  WriteField(stream, code, 4);
  Write(stream, " ");
  WriteName(stream, code);
  WriteField(stream, count, 8);
}

// Positions 19 to 58: the case partner with its count and the sum.
void WritePartnerPart(platform::TextStream& stream, uint8_t partner, int64_t partnerCount,
                      int64_t sum) {
  Write(stream, "    &  ");
  WriteCharacterPart(stream, partner, partnerCount);
  Write(stream, " ->   ");
  WriteField(stream, sum, 9);
}

void WriteEscLine(platform::TextStream& stream, uint8_t follower, int64_t count) {
  WriteHexByte(stream, engine::ESC);
  Write(stream, " ");
  WriteHexByte(stream, follower);
  Write(stream, "   27");
  WriteField(stream, follower, 4);
  Write(stream, "   ESC ");
  Write(stream, " ");
  WriteName(stream, follower);
  WriteField(stream, count, 8);
  EndLine(stream);
}

void WriteUtf8Line(platform::TextStream& stream, const std::string& text) {
  Write(stream, " UTF-8: ");
  Write(stream, text);
  EndLine(stream);
}

// The verdict of the UTF8 option, the report's last one or two lines.
void WriteUtf8Verdict(platform::TextStream& stream, const engine::Utf8Verdict& v) {
  WriteUtf8Line(stream, Utf8VerdictWords(v));
  if (v.Kind == engine::Utf8Kind::Valid && v.ByteOrderMark)
    WriteUtf8Line(stream, "starts with a byte order mark (EF BB BF)");
  if (v.Kind == engine::Utf8Kind::Invalid)
    WriteUtf8Line(stream, "faults: " + std::to_string(v.Faults) +
                              " (a decoder writes one U+FFFD for each)");
}

// What the text is, with the KIND option: the report's closing lines.
void WriteKind(platform::TextStream& stream, const engine::TextKind& kind) {
  std::vector<std::string> lines = KindLines(kind);
  for (size_t i = 0; i < lines.size(); ++i) {
    Write(stream, i == 0 ? " Kind: " : "   ");
    Write(stream, lines[i]);
    EndLine(stream);
  }
}

void WriteCharacterLine(const Report& r, uint8_t code) {
  int64_t c = r.Counters.CharCount[code];
  uint8_t p = PartnerTable[code];
  int64_t pc = p != 0 ? r.Counters.CharCount[p] : 0;
  if (r.Flags.Total && c + pc != 0) {
    WriteCharacterPart(r.Stream, code, c);
    if (pc > 0) WritePartnerPart(r.Stream, p, pc, c + pc);
    EndLine(r.Stream);
  } else if (c > 0) {
    WriteCharacterPart(r.Stream, code, c);
    EndLine(r.Stream);
  }
}

}  // namespace

const std::array<uint8_t, 256> PartnerTable = MakePartnerTable();

void WriteDate(platform::TextStream& stream, const platform::DateTime& now) {
  platform::StreamWrite(stream, FormatNumber(now.Year, 4, 10));
  platform::StreamWriteChar(stream, '-');
  platform::StreamWrite(stream, FormatNumber(now.Month, 2, 10));
  platform::StreamWriteChar(stream, '-');
  platform::StreamWrite(stream, FormatNumber(now.Day, 2, 10));
}

void WriteTime(platform::TextStream& stream, const platform::DateTime& now) {
  platform::StreamWrite(stream, FormatNumber(now.Hour, 2, 10));
  platform::StreamWriteChar(stream, ':');
  platform::StreamWrite(stream, FormatNumber(now.Minute, 2, 10));
}

void WriteDate(platform::TextStream& stream) { WriteDate(stream, platform::LocalDateTime()); }
void WriteTime(platform::TextStream& stream) { WriteTime(stream, platform::LocalDateTime()); }

void WriteHexByte(platform::TextStream& stream, uint8_t b) {
  platform::StreamWriteChar(stream, DigitTable[b / 16]);
  platform::StreamWriteChar(stream, DigitTable[b % 16]);
}

void WriteHeader(platform::TextStream& stream, std::string_view inputPath) {
  // One reading of the clock for both fields, so that a run at midnight
  // cannot pair one day's date with the next day's time.
  platform::DateTime now = platform::LocalDateTime();
  Write(stream, " QUILVEN   v. ");
  Write(stream, ProgramVersion);
  Write(stream, "          At: ");
  WriteDate(stream, now);
  Write(stream, "  ");
  WriteTime(stream, now);
  EndLine(stream);
  Write(stream, "    In file: ");
  platform::StreamWriteOutsideText(stream, inputPath);
  EndLine(stream);
}

void BuildCharNameTable(bool c1) {
  for (int i = 0; i < 256; ++i) {
    CharNameTable[i] = {static_cast<char>(i), ' ', ' '};
  }
  for (int i = 0; i < 32; ++i) SetName(i, ControlNames[i]);
  SetName(32, "SP ");
  SetName(127, "DEL");
  if (c1) {
    for (int i = 0; i < 32; ++i) SetName(128 + i, ControlNames[i]);
  }
}

void WriteReport(platform::TextStream& stream, const engine::CensusCounterSet& k,
                 const OptionFlagSet& flags) {
  const Report r{stream, k, flags};
  int64_t escTotal = 0;
  for (int i = 0; i < 256; ++i) {
    escTotal += k.EscFollowerCount[i];
    if (flags.Details) WriteCharacterLine(r, static_cast<uint8_t>(i));
  }
  EndLine(stream);

  int64_t charTotal = ByteTotal(k);
  int64_t lineEnds = k.CharCount[engine::LF];
  Write(stream, " Total: ");
  WriteField(stream, charTotal, 12);
  Write(stream, " chars, with ");
  WriteField(stream, lineEnds, 8);
  Write(stream, " LF's ");
  EndLine(stream);

  if (lineEnds > 0) {
    Write(stream, " Min, mean and max line length: ");
    WriteField(stream, k.MinLineLength, 8);
    WriteFigure(stream, FormatMean(charTotal, lineEnds), 11);
    WriteField(stream, k.MaxLineLength, 8);
    EndLine(stream);
    Write(stream, " Found ");
    Write(stream, std::to_string(k.CrLfCount));
    Write(stream, " CR-LF combinations ");
    EndLine(stream);
  }

  if (flags.EscList && escTotal > 0) {
    EndLine(stream);
    Write(stream, " Total ");
    Write(stream, std::to_string(escTotal));
    Write(stream, " ESC kombinations found: ");
    EndLine(stream);
    for (int i = 0; i < 256; ++i) {
      if (k.EscFollowerCount[i] != 0)
        WriteEscLine(stream, static_cast<uint8_t>(i), k.EscFollowerCount[i]);
    }
  }

  if (flags.Utf8) WriteUtf8Verdict(stream, k.Utf8);
  if (flags.Kind) WriteKind(stream, k.Kind);
}

}  // namespace output
