// The screen model's output driven into a terminal emulator: what a VT
// terminal shows for the PC screen's operations.
#include <gtest/gtest.h>

#include <string>

#include "platform/glyphs.h"
#include "platform/screen.h"
#include "tests/terminal_screen.h"

namespace {

using platform::ScreenState;

std::string Numbered(std::string text, int n) {
  text += std::to_string(n);
  return text;
}

// Code points below 20h and from 7Fh to 9Fh are controls to a terminal: it would act on them
// instead of filling a cell, and the screen model and the terminal would drift apart.
TEST(Glyphs, NoByteShowsAsAControl) {
  for (int c = 0; c < 256; ++c) {
    if (platform::IsConsoleControl(static_cast<uint8_t>(c))) continue;
    char32_t g = platform::Cp865Glyphs[c];
    EXPECT_FALSE(g < 0x20 || (g >= 0x7F && g <= 0x9F)) << "byte " << c;
  }
  std::string s;
  // 1Bh and 9Bh are the bytes that could start an escape sequence if sent raw; here they must come
  // out as an arrow and a letter. Byte 0 shows as a blank.
  for (int c : {0x9B, 0x9D, 0x1B, 0xB3, 0x00, 0x41, 0xE1, 0x91}) platform::AppendGlyph(s, static_cast<uint8_t>(c));
  EXPECT_EQ(s, "ø" "Ø" "←" "│" " " "A" "ß" "æ");
}

// Written out from the code page's chart, not from the table under test.
TEST(Glyphs, TheUpperHalfOfCodePage865) {
  // The last glyph, for byte 255, is a no-break space, written as an escape because it looks like
  // an ordinary blank.
  const std::string chart =
      "ÇüéâäàåçêëèïîìÄÅ" "ÉæÆôöòûùÿÖÜø£Ø₧ƒ" "áíóúñÑªº¿⌐¬½¼¡«¤" "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
      "└┴┬├─┼╞╟╚╔╩╦╠═╬╧" "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀" "αßΓπΣσµτΦΘΩδ∞φε∩" "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
  std::string shown;
  for (int c = 128; c < 256; ++c) platform::AppendGlyph(shown, static_cast<uint8_t>(c));
  EXPECT_EQ(shown, chart);
}

// Each operation updates the screen model at once and appends its terminal bytes to out; the
// emulator sees nothing until Send. A test must call Start first, as it opens the terminal that
// TearDown closes.
class ScreenOnTerminal : public ::testing::Test {
 protected:
  void Start(int rows, int columns) {
    term = vt::Open(rows, columns);
    // The size goes in as columns then rows, the reverse of the order vt::Open takes.
    platform::ScreenSetSize(screen, columns, rows);
    // The terminal's cursor starts where a shell would leave it.
    vt::Feed(term, "prompt$ \r\n");
  }
  void TearDown() override { vt::Close(term); }
  void Send() {
    vt::Feed(term, out);
    // Without this the next Send would replay the old bytes.
    out.clear();
  }
  void Clear() { platform::ScreenClear(screen, out); }
  void Write(std::string_view text) { platform::ScreenWrite(screen, out, text); }
  void Line(std::string_view text) {
    Write(text);
    platform::ScreenLineEnd(screen, out);
  }

  vt::Terminal term;
  ScreenState screen;
  std::string out;
};

TEST_F(ScreenOnTerminal, EveryGlyphTakesOneCell) {
  Start(25, 80);
  Clear();
  std::string all;
  for (int c = 0; c < 256; ++c)
    if (!platform::IsConsoleControl(static_cast<uint8_t>(c))) all += static_cast<char>(c);
  Write(all);
  Send();
  ASSERT_EQ(all.size(), 252u);
  // 252 glyphs fill three rows of 80 and leave 12 on row 4, so the cursor stands at column 13.
  // Pairs are column first, then row. The model must agree with the terminal.
  EXPECT_EQ(vt::Cursor(term), std::make_pair(13, 4));
  EXPECT_EQ((std::make_pair(screen.Column, screen.Row)), std::make_pair(13, 4));
  for (size_t i = 0; i < all.size(); ++i) {
    // Index 80 falls on column 1 of row 2. A glyph two cells wide would shift all those after it.
    int column = static_cast<int>(i % 80) + 1, row = static_cast<int>(i / 80) + 1;
    EXPECT_EQ(vt::CharAt(term, column, row), platform::Cp865Glyphs[static_cast<uint8_t>(all[i])])
        << "byte " << int(static_cast<uint8_t>(all[i]));
  }
}

TEST_F(ScreenOnTerminal, WrapsAfterColumn80AsThePcDoes) {
  Start(25, 80);
  Clear();
  // The 80th character moves the cursor to row 2 at once, where a VT terminal would hold it at the
  // margin until the next character. The line end then moves on to row 3.
  Line("     " + std::string(75, 'a'));  // fills its row: the line end leaves one empty
  Line("next");
  Line(std::string(85, 'b'));
  Line("after");
  Send();
  EXPECT_EQ(vt::RowText(term, 1), "     " + std::string(75, 'a'));
  EXPECT_EQ(vt::RowText(term, 2), "");
  EXPECT_EQ(vt::RowText(term, 3), "next");
  EXPECT_EQ(vt::RowText(term, 4), std::string(80, 'b'));
  EXPECT_EQ(vt::RowText(term, 5), "bbbbb");
  EXPECT_EQ(vt::RowText(term, 6), "after");
  EXPECT_EQ(vt::Cursor(term), std::make_pair(1, 7));
}

TEST_F(ScreenOnTerminal, ScrollsPastRow25) {
  Start(25, 80);
  Clear();
  for (int i = 1; i <= 30; ++i) Line(Numbered("Line ", i));
  Send();
  EXPECT_EQ(vt::RowText(term, 1), "Line 7");
  EXPECT_EQ(vt::RowText(term, 24), "Line 30");
  EXPECT_EQ(vt::RowText(term, 25), "");
  EXPECT_EQ(screen.Row, 25);
}

TEST_F(ScreenOnTerminal, LargerTerminalKeepsThe80x25Screen) {
  Start(30, 100);
  Clear();
  Write(std::string(85, 'w'));
  platform::ScreenLineEnd(screen, out);
  for (int i = 1; i <= 30; ++i) Line(Numbered("Line ", i));
  platform::ScreenPlaceCursor(screen, out, 3, 25);
  Write("foot");
  Send();
  EXPECT_EQ(vt::RowText(term, 24), "Line 30");
  EXPECT_EQ(vt::RowText(term, 25), "  foot");
  for (int row = 26; row <= 30; ++row) EXPECT_EQ(vt::RowText(term, row), "") << row;
  // The terminal gets its whole-screen scrolling back, the cursor kept.
  vt::Feed(term, platform::ScreenRestoreSequence(screen));
  EXPECT_EQ(vt::Cursor(term), std::make_pair(7, 25));
  vt::Feed(term, "\r\nbelow");
  EXPECT_EQ(vt::RowText(term, 26), "below");
  EXPECT_EQ(vt::RowText(term, 24), "Line 30");
}

TEST_F(ScreenOnTerminal, WideTerminalWrapsAtColumn80) {
  Start(25, 100);
  Clear();
  Write(std::string(85, 'w'));
  Send();
  EXPECT_EQ(vt::RowText(term, 1), std::string(80, 'w'));
  EXPECT_EQ(vt::RowText(term, 2), "wwwww");
}

TEST_F(ScreenOnTerminal, PositionOutsideTheScreenIsIgnored) {
  Start(25, 100);
  Clear();
  platform::ScreenPlaceCursor(screen, out, 5, 2);
  // Each pair is one step outside a single edge. Column 81 does exist on this 100-column terminal,
  // so the limit has to come from the 80-column screen. The x shows the cursor never left column
  // 5, row 2.
  for (auto [column, row] : {std::pair{81, 1}, {1, 26}, {0, 3}, {3, 0}})
    platform::ScreenPlaceCursor(screen, out, column, row);
  Write("x");
  Send();
  EXPECT_EQ(vt::CharAt(term, 5, 2), U'x');
}

TEST_F(ScreenOnTerminal, SmallerTerminalIsTheScreen) {
  Start(24, 80);
  Clear();
  // The 24th line end scrolls once and leaves the cursor at column 1 of row 24, which is where
  // "foot" lands after the ignored move.
  for (int i = 1; i <= 24; ++i) Line(Numbered("L", i));
  platform::ScreenPlaceCursor(screen, out, 3, 25);  // no row 25: ignored
  Write("foot");
  Send();
  EXPECT_EQ(vt::RowText(term, 23), "L24");
  EXPECT_EQ(vt::RowText(term, 24), "foot");
}

TEST_F(ScreenOnTerminal, ControlBytesActOnTheCursor) {
  Start(25, 80);
  Clear();
  // The backspace only moves left, so X replaces c; the CR lets Y replace a. The LF goes down
  // without returning to column 1, so Z lands in column 2. The bell leaves no mark.
  Write("abc\bX\rY\nZ\a");
  Send();
  EXPECT_EQ(vt::RowText(term, 1), "YbX");
  EXPECT_EQ(vt::RowText(term, 2), " Z");
}

TEST_F(ScreenOnTerminal, Intensity) {
  Start(25, 80);
  platform::ScreenSetColour(screen, 15);
  Clear();
  platform::ScreenLowIntensity(screen);
  Write("lo");
  platform::ScreenHighIntensity(screen);
  Write("HI");
  platform::ScreenLowIntensity(screen);
  Write("lo");
  Send();
  for (int column = 1; column <= 6; ++column) {
    EXPECT_EQ(vt::BoldAt(term, column, 1), column == 3 || column == 4) << column;
    VTermScreenCell cell = vt::Cell(term, column, 1);
    // White on black is sent as no colour at all, so the terminal's own default colours stay in
    // use and only bold changes.
    EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_FG(&cell.fg)) << column;
    EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) << column;
  }
}

// In the attribute byte bits 0-2 are the foreground, bit 3 bright, bits 4-6 the background and bit
// 7 blink. The PC has blue as 1 and red as 4, ANSI the other way round: 1Ch is bright (1), red
// (31) on blue (44).
TEST(ScreenAttribute, PcColoursAsAnsi) {
  EXPECT_EQ(platform::AttributeSequence(0x07), "\x1b[0m");
  EXPECT_EQ(platform::AttributeSequence(0x0F), "\x1b[0;1m");
  EXPECT_EQ(platform::AttributeSequence(0x01), "\x1b[0;34m");  // blue
  EXPECT_EQ(platform::AttributeSequence(0x1C), "\x1b[0;1;31;44m");  // light red on blue
  EXPECT_EQ(platform::AttributeSequence(0x87), "\x1b[0;5m");
  ScreenState s;
  s.Attribute = 0x1E;
  platform::ScreenSetColour(s, 15);  // background kept, blink off
  EXPECT_EQ(s.Attribute, 0x1F);
  // 84h asks for colour 4 with blink. From 1Fh the background 1 is kept and the bright bit
  // dropped: 80h + 10h + 4 = 94h.
  platform::ScreenSetColour(s, 0x84);
  EXPECT_EQ(s.Attribute, 0x94);
}

}  // namespace
