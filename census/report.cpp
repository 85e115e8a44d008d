#include "census/report.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "census/census.h"
#include "census/driver.h"
#include "census/figures.h"
#include "platform/files.h"
#include "platform/pathname.h"

namespace census {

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

void Write(std::string_view text) { platform::StreamWrite(ReportOutput, text); }

// A figure in its field. The fixed layout lets a figure that fills its
// field touch what stands before it; on screen, where a person reads the
// figures, it gets one blank before it. Files and pipes keep the layout
// byte for byte: a stored report or a caller may rely on it.
void WriteFigure(std::string text, int width) {
  bool fills = static_cast<int>(text.size()) >= width;
  if (fills && ReportOutput.AtTerminal) Write(" ");
  Write(RightAligned(text, static_cast<size_t>(std::max(width, 0))));
}
void WriteField(int64_t value, int width) { WriteFigure(std::to_string(value), width); }
void EndLine() { platform::StreamWriteLineEnd(ReportOutput); }

// A name column: a byte named by itself shows its glyph at a terminal.
void WriteName(uint8_t code) { platform::StreamWriteCharacters(ReportOutput, NameOf(code)); }

// Positions 1 to 18 of a per-character line: hex code, decimal code, name,
// count.
void WriteCharacterPart(uint8_t code, int64_t count) {
  WriteHexByte(code);
  WriteField(code, 4);
  Write(" ");
  WriteName(code);
  WriteField(count, 8);
}

// Positions 19 to 58: the case partner with its count and the sum.
void WritePartnerPart(uint8_t partner, int64_t partnerCount, int64_t sum) {
  Write("    &  ");
  WriteCharacterPart(partner, partnerCount);
  Write(" ->   ");
  WriteField(sum, 9);
}

void WriteEscLine(uint8_t follower, int64_t count) {
  WriteHexByte(engine::ESC);
  Write(" ");
  WriteHexByte(follower);
  Write("   27");
  WriteField(follower, 4);
  Write("   ESC ");
  Write(" ");
  WriteName(follower);
  WriteField(count, 8);
  EndLine();
}

void WriteUtf8Line(const std::string& text) {
  Write(" UTF-8: ");
  Write(text);
  EndLine();
}

// The verdict of the UTF8 option, the report's last one or two lines.
void WriteUtf8Verdict(const engine::Utf8Verdict& v) {
  switch (v.Kind) {
    case engine::Utf8Kind::PureAscii:
      WriteUtf8Line("pure ASCII, no byte above 127");
      break;
    case engine::Utf8Kind::Valid:
      WriteUtf8Line("valid; code points: " + std::to_string(v.CodePoints) +
                    ", beyond ASCII: " + std::to_string(v.BeyondAscii));
      if (v.ByteOrderMark) WriteUtf8Line("starts with a byte order mark (EF BB BF)");
      break;
    case engine::Utf8Kind::Invalid:
      WriteUtf8Line("not valid; first fault at offset: " + std::to_string(v.FirstFault));
      WriteUtf8Line("faults: " + std::to_string(v.Faults) +
                    " (a decoder writes one U+FFFD for each)");
      break;
  }
}

// The header's path of the input. The current directory is asked for only
// when the name needs it. Where it has been removed, the file that was opened
// still has a path; where not even that can be had, the name stands as given.
std::string InputPath() {
  const platform::LinkReader readLink = platform::SymbolicLinkTarget;
  if (!InputName.empty() && InputName[0] == '/') return platform::ExpandPath(InputName, "/", readLink);
  std::string currentDirectory;
  if (platform::TryCurrentDirectory(currentDirectory))
    return platform::ExpandPath(InputName, currentDirectory, readLink);
  if (InputName.empty()) return InputName;
  std::string opened = platform::PathOfOpenFile(InputDescriptor());
  return opened.empty() ? InputName : opened;
}

void WriteCharacterLine(uint8_t code) {
  const engine::CensusCounterSet& k = CensusCounters;
  int64_t c = k.CharCount[code];
  uint8_t p = PartnerTable[code];
  int64_t pc = p != 0 ? k.CharCount[p] : 0;
  if (OptionFlags.Total && c + pc != 0) {
    WriteCharacterPart(code, c);
    if (pc > 0) WritePartnerPart(p, pc, c + pc);
    EndLine();
  } else if (c > 0) {
    WriteCharacterPart(code, c);
    EndLine();
  }
}

}  // namespace

const std::array<uint8_t, 256> PartnerTable = MakePartnerTable();

std::string FormatNumber(int64_t value, int width, int base) {
  if (width < 0) width = 0;
  if (base < 2 || base > 16) base = 10;
  std::string text(static_cast<size_t>(width), '0');
  uint64_t m = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  size_t first = 0;  // lowest position the digits may use, from 0
  if (value < 0) {
    if (width > 0) text[0] = '-';
    first = 1;
  }
  const auto b = static_cast<uint64_t>(base);
  for (size_t pos = text.size(); m != 0 && pos > first; --pos) {
    text[pos - 1] = DigitTable[m % b];
    m /= b;
  }
  if (m != 0 && first < text.size()) text[first] = '*';
  return text;
}

std::string FormatField(int64_t value, int width) {
  return RightAligned(std::to_string(value), static_cast<size_t>(std::max(width, 0)));
}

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

void WriteHexByte(uint8_t b) {
  platform::StreamWriteChar(ReportOutput, DigitTable[b / 16]);
  platform::StreamWriteChar(ReportOutput, DigitTable[b % 16]);
}

void WriteHeader() {
  // One reading of the clock for both fields, so that a run at midnight
  // cannot pair one day's date with the next day's time.
  platform::DateTime now = platform::LocalDateTime();
  Write(" QUILVEN   v. ");
  Write(ProgramVersion);
  Write("          At: ");
  WriteDate(ReportOutput, now);
  Write("  ");
  WriteTime(ReportOutput, now);
  EndLine();
  Write("    In file: ");
  platform::StreamWriteOutsideText(ReportOutput, InputPathText());
  EndLine();
}

std::string InputPathText() { return InputPath(); }

void BuildCharNameTable() {
  for (int i = 0; i < 256; ++i) {
    CharNameTable[i] = {static_cast<char>(i), ' ', ' '};
  }
  for (int i = 0; i < 32; ++i) SetName(i, ControlNames[i]);
  SetName(32, "SP ");
  SetName(127, "DEL");
  if (OptionFlags.C1) {
    for (int i = 0; i < 32; ++i) SetName(128 + i, ControlNames[i]);
  }
}

void WriteReport() {
  const engine::CensusCounterSet& k = CensusCounters;
  int64_t charTotal = 0;
  int64_t escTotal = 0;
  for (int i = 0; i < 256; ++i) {
    escTotal += k.EscFollowerCount[i];
    charTotal += k.CharCount[i];
    if (OptionFlags.Details) WriteCharacterLine(static_cast<uint8_t>(i));
  }
  EndLine();

  int64_t lineEnds = k.CharCount[engine::LF];
  Write(" Total: ");
  WriteField(charTotal, 12);
  Write(" chars, with ");
  WriteField(lineEnds, 8);
  Write(" LF's ");
  EndLine();

  if (lineEnds > 0) {
    Write(" Min, mean and max line length: ");
    WriteField(k.MinLineLength, 8);
    WriteFigure(FormatMean(charTotal, lineEnds), 11);
    WriteField(k.MaxLineLength, 8);
    EndLine();
    Write(" Found ");
    Write(std::to_string(k.CrLfCount));
    Write(" CR-LF combinations ");
    EndLine();
  }

  if (OptionFlags.EscList && escTotal > 0) {
    EndLine();
    Write(" Total ");
    Write(std::to_string(escTotal));
    Write(" ESC kombinations found: ");
    EndLine();
    for (int i = 0; i < 256; ++i) {
      if (k.EscFollowerCount[i] != 0) WriteEscLine(static_cast<uint8_t>(i), k.EscFollowerCount[i]);
    }
  }

  if (OptionFlags.Utf8) WriteUtf8Verdict(k.Utf8);
}

}  // namespace census
