#include "output/bytemap.h"

#include <array>

#include "output/colour.h"
#include "output/figures.h"
#include "platform/glyphs.h"
#include "platform/visibletext.h"

namespace output {
namespace {

// A cell is the count, right-aligned, and the glyph just after it, so that
// each count stands against its own glyph and the blanks of the next count
// keep the cells apart. Sixteen cells of five columns fill the 80 columns:
// the rows carry no label of their own; the legend names them.
constexpr int CountWidth = 4;
constexpr int CellWidth = 1 + CountWidth;

constexpr std::array<char, 6> UnitLetters{'k', 'M', 'G', 'T', 'P', 'E'};

enum class ByteKind { Control, LetterOrDigit, OtherAscii, AboveAscii };

ByteKind KindOf(uint8_t code, bool c1) {
  if (code < 32 || code == 127 || (c1 && code >= 128 && code < 160)) return ByteKind::Control;
  if (code >= 128) return ByteKind::AboveAscii;
  bool letter = (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
  if (letter || (code >= '0' && code <= '9')) return ByteKind::LetterOrDigit;
  return ByteKind::OtherAscii;
}

// The glyph's colour by kind: every one readable on a dark and on a light
// terminal background.
std::string_view KindColour(ByteKind kind) {
  switch (kind) {
    case ByteKind::Control: return "\x1b[31m";        // red
    case ByteKind::LetterOrDigit: return "\x1b[1m";   // the terminal's own, bold
    case ByteKind::OtherAscii: return "\x1b[32m";     // green
    case ByteKind::AboveAscii: return "\x1b[35m";     // magenta
  }
  return "";
}

constexpr std::string_view ResetColour = "\x1b[0m";

// The count's background by its order of magnitude, from cool to hot, each
// with the foreground that reads on it: 1-9, 10-99, 100-999, 1.0k-9.9k,
// 10k-99k, 100k-999k, and from 1.0M on.
constexpr std::array<std::string_view, 7> ShadeColours{
    "\x1b[44;97m", "\x1b[46;30m", "\x1b[42;30m", "\x1b[43;30m",
    "\x1b[41;97m", "\x1b[45;97m", "\x1b[47;30m",
};

size_t ShadeOf(int64_t count) {
  size_t shade = 0;
  for (int64_t limit = 10; count >= limit && shade + 1 < ShadeColours.size(); limit *= 10) ++shade;
  return shade;
}

// The glyph of a byte; with the C1 option codes 128 to 159 show the
// pictures of codes 0 to 31, as the report gives them their names.
void AppendCellGlyph(std::string& out, uint8_t code, bool c1) {
  bool c1Control = c1 && code >= 128 && code < 160;
  platform::AppendGlyph(out, c1Control ? static_cast<uint8_t>(code - 128) : code);
}

void AppendCell(std::string& out, uint8_t code, int64_t count, const OptionFlagSet& flags,
                const MapStyle& style) {
  std::string shown = RightAligned(CompactCount(count), CountWidth);
  if (style.Colour && count > 0) {
    out += ShadeColours[ShadeOf(count)];
    out += shown;
    out += ResetColour;
  } else {
    out += shown;
  }
  if (style.Colour) out += KindColour(KindOf(code, flags.C1));
  AppendCellGlyph(out, code, flags.C1);
  if (style.Colour) out += ResetColour;
}

void EndLine(std::string& out, const MapStyle& style) {
  // Plain lines lose the blanks of empty cells at their end.
  if (!style.Colour) out.erase(out.find_last_not_of(' ') + 1);
  out += style.LineEnd;
}

void AppendLine(std::string& out, std::string_view text, const MapStyle& style) {
  out += text;
  EndLine(out, style);
}

void AppendFigures(std::string& out, const engine::CensusCounterSet& counters, const MapStyle& style) {
  int64_t total = ByteTotal(counters);
  int64_t lineEnds = counters.CharCount[engine::LF];
  std::string line = " Total: " + std::to_string(total) + " bytes, " + std::to_string(lineEnds) +
                     " LF's";
  // As in the report: no line figures where no line has ended.
  if (lineEnds == 0) {
    AppendLine(out, line, style);
    return;
  }
  AppendLine(out, line + ", " + std::to_string(counters.CrLfCount) + " CR-LF", style);
  AppendLine(out,
             " Lines: min " + std::to_string(counters.MinLineLength) + ", mean " +
                 FormatMean(total, lineEnds) + ", max " + std::to_string(counters.MaxLineLength),
             style);
}

void AppendVerdict(std::string& out, const decltype(engine::CensusCounterSet::Utf8)& v,
                   const MapStyle& style) {
  std::string line = " UTF-8: " + Utf8VerdictWords(v);
  if (v.Kind == engine::Utf8Kind::Valid && v.ByteOrderMark) line += "; byte order mark";
  if (v.Kind == engine::Utf8Kind::Invalid) line += ", faults: " + std::to_string(v.Faults);
  AppendLine(out, line, style);
}

void AppendColumnLabels(std::string& out, const MapStyle& style) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  // Each label ends over its cell's glyph.
  std::string labels;
  for (char digit : digits) {
    labels += std::string(CellWidth - 2, ' ');
    labels += '_';
    labels += digit;
  }
  AppendLine(out, labels, style);
}

void AppendRows(std::string& out, const engine::CensusCounterSet& counters, const OptionFlagSet& flags,
                const MapStyle& style) {
  for (int high = 0; high < 16; ++high) {
    for (int low = 0; low < 16; ++low) {
      auto code = static_cast<uint8_t>(high * 16 + low);
      AppendCell(out, code, counters.CharCount[code], flags, style);
    }
    EndLine(out, style);
  }
}

void AppendLegend(std::string& out, const MapStyle& style) {
  AppendLine(out, " Rows: high digit 0-F. Counts rounded down, 1.0k: 1000-1099. No glyph: 00 20 FF",
             style);
  if (!style.Colour) return;
  std::string kinds = " Glyphs: ";
  const std::array<std::pair<ByteKind, std::string_view>, 4> kindNames{{
      {ByteKind::Control, "control"},
      {ByteKind::LetterOrDigit, "letter or digit"},
      {ByteKind::OtherAscii, "other ASCII"},
      {ByteKind::AboveAscii, "above 127"},
  }};
  for (const auto& [kind, name] : kindNames) {
    kinds += KindColour(kind);
    kinds += name;
    kinds += ResetColour;
    kinds += "  ";
  }
  AppendLine(out, kinds, style);
  std::string shades = " Counts: ";
  const std::array<std::string_view, 7> shadeNames{
      "1-9", "10-99", "100-999", "1.0k-9.9k", "10k-99k", "100k-999k", "1.0M on"};
  for (size_t k = 0; k < shadeNames.size(); ++k) {
    shades += ShadeColours[k];
    shades += shadeNames[k];
    shades += ResetColour;
    shades += ' ';
  }
  AppendLine(out, shades, style);
}

}  // namespace

std::string CompactCount(int64_t count) {
  if (count <= 0) return {};
  if (count < 1000) return std::to_string(count);
  int64_t unit = 1000;
  size_t letter = 0;
  while (count / unit >= 1000 && letter + 1 < UnitLetters.size()) {
    unit *= 1000;
    ++letter;
  }
  int64_t whole = count / unit;
  std::string text = std::to_string(whole);
  if (whole < 10) {
    text += '.';
    text += static_cast<char>('0' + count / (unit / 10) % 10);
  }
  text += UnitLetters[letter];
  return text;
}

std::string ByteMapBody(const engine::CensusCounterSet& counters, const OptionFlagSet& flags,
                        const MapStyle& style) {
  std::string out;
  AppendFigures(out, counters, style);
  if (flags.Utf8) AppendVerdict(out, counters.Utf8, style);
  AppendColumnLabels(out, style);
  AppendRows(out, counters, flags, style);
  AppendLegend(out, style);
  return out;
}

void WriteByteMap(platform::TextStream& stream, std::string_view inputPath,
                  const engine::CensusCounterSet& counters, const OptionFlagSet& flags) {
  MapStyle style;
  if (stream.AtTerminal) {
    style.Colour = EnvironmentAllowsColour();  // AtTerminal: the map goes to a terminal
    style.LineEnd = "\r\n";
  }
  platform::StreamWrite(stream, " Byte map of: ");
  // Visible in a file or a pipe too: the map is plain UTF-8 text wherever
  // it goes.
  platform::StreamWrite(stream, platform::VisibleText(inputPath));
  platform::StreamWrite(stream, style.LineEnd);
  platform::StreamWrite(stream, ByteMapBody(counters, flags, style));
}

}  // namespace output
