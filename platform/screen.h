// The PC text screen modelled on a VT terminal: the cursor, the text
// attribute, wrapping after the last column and scrolling past the bottom
// row. Each operation appends the terminal bytes that carry it out; nothing
// here does input or output, so the model can be driven into a terminal
// emulator in tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline constexpr int ScreenColumns = 80;
inline constexpr int ScreenRows = 25;
// The attribute the console starts with: the terminal's own colours.
inline constexpr uint8_t StartAttribute = 0x07;

struct ScreenState {
  // The modelled screen: 80x25, or the terminal's size where it is smaller.
  int Columns = ScreenColumns;
  int Rows = ScreenRows;
  // The terminal has more rows than the model: scrolling is confined to the
  // model's rows by a scrolling region, set once the cursor is known.
  bool TallTerminal = false;
  bool RegionSet = false;
  // Until the screen is cleared or the cursor placed, where the cursor
  // stands is not known; text then goes out as it is and the terminal wraps.
  bool CursorKnown = false;
  int Column = 1;
  int Row = 1;
  uint8_t Attribute = StartAttribute;
  uint8_t TerminalAttribute = StartAttribute;  // what the terminal shows now
};

// Takes the terminal's size (0 when unknown).
void ScreenSetSize(ScreenState& s, int terminalColumns, int terminalRows);

// Foreground and blink from the colour, background kept.
void ScreenSetColour(ScreenState& s, uint8_t colour);
void ScreenHighIntensity(ScreenState& s);
void ScreenLowIntensity(ScreenState& s);

void ScreenClear(ScreenState& s, std::string& out);
// A position outside the modelled screen is ignored.
void ScreenPlaceCursor(ScreenState& s, std::string& out, int column, int row);
// Bytes 7, 8, 10 and 13 act as controls; every other byte shows its glyph.
void ScreenWrite(ScreenState& s, std::string& out, std::string_view text);
void ScreenLineEnd(ScreenState& s, std::string& out);

// What gives the terminal back its own attributes and whole-screen
// scrolling, with the cursor kept where it is.
std::string ScreenRestoreSequence(const ScreenState& s);

// The SGR sequence that shows an attribute.
std::string AttributeSequence(uint8_t attribute);

}  // namespace platform
