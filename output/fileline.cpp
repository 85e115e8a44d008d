#include "output/fileline.h"

#include <algorithm>
#include <array>

#include "output/figures.h"
#include "output/kindwords.h"

namespace output {

namespace {

// The least widths of the columns: generous, since a line is written before
// the next file is known; a wider figure widens its own field only, and one
// blank always stands between two fields. Words are right-aligned as the
// numbers are, so that the name always begins one blank after the last
// field, whatever blanks it begins with itself.
constexpr int BytesWidth = 12;
constexpr int CountWidth = 10;
constexpr int LongestWidth = 8;
constexpr int EndsWidth = 5;  // "mixed"
constexpr int SubWidth = 3;   // "yes"
constexpr int Utf8Width = 7;  // "invalid"
constexpr int KindWidth = 12; // "utf-16le-bom"

bool IsStrayControl(int code) {
  if (code == 0x7F) return true;
  return code < 0x20 && code != 9 && code != engine::LF && code != engine::CR && code != engine::ESC && code != engine::SUB;
}

std::string_view SubWord(const FileFigures& f, const OptionFlagSet& flags) {
  if (!flags.Sub) return "-";
  return f.StoppedAtSub ? "yes" : "no";
}

std::string_view Utf8Word(engine::Utf8Kind kind) {
  switch (kind) {
    case engine::Utf8Kind::PureAscii: return "ascii";
    case engine::Utf8Kind::Valid: return "valid";
    case engine::Utf8Kind::Invalid: break;
  }
  return "invalid";
}

// The columns but the name, each after one blank but the first, added to
// the line.
template <typename Column>
void AppendColumns(std::string& line, const OptionFlagSet& flags, Column column) {
  for (int k = 0; k < 11; ++k) {
    if ((k == 9 && !flags.Utf8) || (k == 10 && !flags.Kind)) continue;
    if (k > 0) line += ' ';
    line += column(k);
  }
}

}  // namespace

FileFigures FiguresOf(const engine::CensusCounterSet& counters, const OptionFlagSet& flags) {
  FileFigures f;
  f.Bytes = ByteTotal(counters);
  // The controls and the bytes above ASCII each from their own range
  // rather than a test of every value: each file of a long list passes here.
  for (int code = 0; code < 0x20; ++code) {
    if (IsStrayControl(code)) f.Controls += counters.CharCount[static_cast<size_t>(code)];
  }
  f.Controls += counters.CharCount[0x7F];  // DEL, the one stray control above them
  for (size_t code = 128; code < 256; ++code) f.AboveAscii += counters.CharCount[code];
  f.LineFeeds = counters.CharCount[engine::LF];
  f.CarriageReturns = counters.CharCount[engine::CR];
  f.CrLfPairs = counters.CrLfCount;
  f.Longest = f.LineFeeds > 0 ? counters.MaxLineLength : -1;
  f.Esc = counters.CharCount[engine::ESC];
  f.StoppedAtSub = StoppedAtSub(counters, flags);
  f.Utf8 = counters.Utf8.Kind;
  if (flags.Kind) f.Kind = KindWord(counters.Kind);
  return f;
}

void AddFigures(FileFigures& total, const FileFigures& one) {
  total.Bytes += one.Bytes;
  total.LineFeeds += one.LineFeeds;
  total.CarriageReturns += one.CarriageReturns;
  total.CrLfPairs += one.CrLfPairs;
  total.Longest = std::max(total.Longest, one.Longest);
  total.Esc += one.Esc;
  total.Controls += one.Controls;
  total.AboveAscii += one.AboveAscii;
  total.StoppedAtSub = total.StoppedAtSub || one.StoppedAtSub;
  total.Utf8 = std::max(total.Utf8, one.Utf8);  // ascii < valid < invalid
}

std::string FileLineHeading(const OptionFlagSet& flags) {
  constexpr std::array<std::string_view, 11> Titles{
      "bytes", "lf", "ends", "crlf", "longest", "esc", "controls", "high", "sub", "utf-8", "kind"};
  constexpr std::array<int, 11> Widths{BytesWidth, CountWidth, EndsWidth, CountWidth, LongestWidth,
                                       CountWidth, CountWidth, CountWidth, SubWidth, Utf8Width,
                                       KindWidth};
  auto title = [&](int k) { return RightAligned(Titles[k], Widths[k]); };
  std::string line;
  AppendColumns(line, flags, title);
  return line + " name\r\n";
}

void AppendFileLine(std::string& line, const FileFigures& f, const OptionFlagSet& flags,
                    std::string_view name) {
  auto column = [&](int k) -> std::string {
    switch (k) {
      case 0: return FormatField(f.Bytes, BytesWidth);
      case 1: return FormatField(f.LineFeeds, CountWidth);
      case 2: return RightAligned(LineEndStyle(f.LineFeeds, f.CarriageReturns, f.CrLfPairs), EndsWidth);
      case 3: return FormatField(f.CrLfPairs, CountWidth);
      case 4: return f.Longest < 0 ? RightAligned("-", LongestWidth) : FormatField(f.Longest, LongestWidth);
      case 5: return FormatField(f.Esc, CountWidth);
      case 6: return FormatField(f.Controls, CountWidth);
      case 7: return FormatField(f.AboveAscii, CountWidth);
      case 8: return RightAligned(SubWord(f, flags), SubWidth);
      case 9: return RightAligned(Utf8Word(f.Utf8), Utf8Width);
      default: return RightAligned(f.Kind.empty() ? "-" : f.Kind, KindWidth);
    }
  };
  AppendColumns(line, flags, column);
  line += ' ';
  line += name;
  line += "\r\n";
}

std::string FileLine(const FileFigures& f, const OptionFlagSet& flags, std::string_view name) {
  std::string line;
  AppendFileLine(line, f, flags, name);
  return line;
}

}  // namespace output
