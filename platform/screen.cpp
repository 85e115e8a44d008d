#include "platform/screen.h"

#include <algorithm>
#include <array>

#include "platform/glyphs.h"

namespace platform {
namespace {

constexpr uint8_t HighBit = 0x08;
constexpr uint8_t BlinkBit = 0x80;

// The PC orders its colours blue-green-red, ANSI red-green-blue.
constexpr std::array<int, 8> AnsiColour{0, 4, 2, 6, 1, 5, 3, 7};

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

void SyncAttribute(ScreenState& s, std::string& out) {
  if (s.TerminalAttribute == s.Attribute) return;
  out += AttributeSequence(s.Attribute);
  s.TerminalAttribute = s.Attribute;
}

void MoveTo(std::string& out, int column, int row) {
  out += "\x1b[";
  AppendNumber(out, row);
  out += ';';
  AppendNumber(out, column);
  out += 'H';
}

// The scrolling region keeps a taller terminal's rows below the model out
// of the model's scrolling. Setting it homes the cursor, so it is set before
// the cursor is placed.
void EnsureRegion(ScreenState& s, std::string& out) {
  if (!s.TallTerminal || s.RegionSet) return;
  out += "\x1b[1;";
  AppendNumber(out, s.Rows);
  out += 'r';
  s.RegionSet = true;
}

// To the next row, scrolling the screen up one row at the bottom; the
// terminal's cursor then stands in the same column.
void NextRow(ScreenState& s, std::string& out) {
  SyncAttribute(s, out);  // the row scrolled in takes the background
  if (s.Row < s.Rows) ++s.Row;
  out += '\n';
}

void WriteKnown(ScreenState& s, std::string& out, uint8_t c) {
  switch (c) {
    case 7:
      out += '\a';
      return;
    case 8:
      if (s.Column > 1) {
        --s.Column;
        out += '\b';
      }
      return;
    case 10:
      NextRow(s, out);
      return;
    case 13:
      s.Column = 1;
      out += '\r';
      return;
    default:
      SyncAttribute(s, out);
      AppendGlyph(out, c);
      if (++s.Column > s.Columns) {
        // The PC moves on at once; a VT terminal would hold the cursor in
        // the last column until the next character.
        s.Column = 1;
        out += '\r';
        NextRow(s, out);
      }
  }
}

void WriteUnknown(ScreenState& s, std::string& out, uint8_t c) {
  if (IsConsoleControl(c)) {
    out += static_cast<char>(c);
    return;
  }
  SyncAttribute(s, out);
  AppendGlyph(out, c);
}

}  // namespace

std::string AttributeSequence(uint8_t attribute) {
  int foreground = attribute & 0x07;
  int background = (attribute >> 4) & 0x07;
  std::string sgr = "\x1b[0";
  if (attribute & HighBit) sgr += ";1";
  if (attribute & BlinkBit) sgr += ";5";
  // Light grey on black is the terminal's own pair of colours.
  if (foreground != 7) {
    sgr += ";3";
    AppendNumber(sgr, AnsiColour[foreground]);
  }
  if (background != 0) {
    sgr += ";4";
    AppendNumber(sgr, AnsiColour[background]);
  }
  sgr += 'm';
  return sgr;
}

void ScreenSetSize(ScreenState& s, int terminalColumns, int terminalRows) {
  s.Columns = terminalColumns > 0 ? std::min(terminalColumns, ScreenColumns) : ScreenColumns;
  s.Rows = terminalRows > 0 ? std::min(terminalRows, ScreenRows) : ScreenRows;
  bool tall = terminalRows > ScreenRows;
  if (tall != s.TallTerminal) s.RegionSet = false;
  s.TallTerminal = tall;
  s.Column = std::min(s.Column, s.Columns);
  s.Row = std::min(s.Row, s.Rows);
}

void ScreenSetColour(ScreenState& s, uint8_t colour) {
  s.Attribute = static_cast<uint8_t>((s.Attribute & 0x70) | (colour & 0x8F));
}

void ScreenHighIntensity(ScreenState& s) { s.Attribute |= HighBit; }

void ScreenLowIntensity(ScreenState& s) { s.Attribute &= static_cast<uint8_t>(~HighBit); }

void ScreenClear(ScreenState& s, std::string& out) {
  EnsureRegion(s, out);
  SyncAttribute(s, out);
  out += "\x1b[H\x1b[2J";
  s.CursorKnown = true;
  s.Column = 1;
  s.Row = 1;
}

void ScreenPlaceCursor(ScreenState& s, std::string& out, int column, int row) {
  if (column < 1 || column > s.Columns || row < 1 || row > s.Rows) return;
  EnsureRegion(s, out);
  s.CursorKnown = true;
  s.Column = column;
  s.Row = row;
  MoveTo(out, column, row);
}

void ScreenWrite(ScreenState& s, std::string& out, std::string_view text) {
  for (char ch : text) {
    auto c = static_cast<uint8_t>(ch);
    if (s.CursorKnown) {
      WriteKnown(s, out, c);
    } else {
      WriteUnknown(s, out, c);
    }
  }
}

void ScreenLineEnd(ScreenState& s, std::string& out) {
  ScreenWrite(s, out, "\r\n");
}

std::string ScreenRestoreSequence(const ScreenState& s) {
  std::string out = "\x1b[0m";
  // Resetting the region homes the cursor; save and restore it around.
  if (s.RegionSet) out += "\x1b" "7\x1b[r\x1b" "8";
  return out;
}

}  // namespace platform
