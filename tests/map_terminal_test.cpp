// The byte map at an 80 by 25 terminal: the program on a pseudo-terminal,
// its screen read through libvterm cell by cell.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "output/bytemap.h"
#include "platform/glyphs.h"
#include "tests/census_support.h"
#include "tests/terminal_screen.h"
#include "tests/pty_launcher.h"

namespace {

struct Seen {
  std::string Terminal;
  int ExitCode = -1;
};

// Runs the program with every standard stream on a new 80x25
// pseudo-terminal, its controlling one, and the environment given (and
// nothing else), and collects what reached it.
Seen RunAtTerminal(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
  Seen seen;
  testing_support::Pty pty = testing_support::OpenPty(25, 80);
  if (pty.Master < 0) return seen;
  testing_support::PtyLaunch launch;
  launch.Args = args;
  launch.Environment = environment;
  launch.WholeEnvironment = true;
  launch.Stdin = launch.Stdout = launch.Stderr = testing_support::Stream::Terminal;
  testing_support::Launched program = testing_support::Launch(pty, launch);
  auto take = [&] { seen.Terminal += testing_support::ReadArriving(pty.Master, 10, 10); };
  std::optional<int> status = testing_support::WaitForEnd(program.Pid, std::chrono::seconds(20), take);
  if (!status) {
    ADD_FAILURE() << "the program did not end";
    status = testing_support::KillAndReap(program.Pid);
  }
  take();
  testing_support::ClosePty(pty);
  seen.ExitCode = testing_support::ExitCodeOf(*status);
  return seen;
}

struct ExpectedCount {
  uint8_t Code;
  int64_t Count;
  const char* Shown;
};

// The counts of the crafted file: every step of the compact form.
constexpr std::array<ExpectedCount, 9> Counts{{
    {'A', 1, "   1"},
    {'B', 999, " 999"},
    {'C', 1000, "1.0k"},
    {'D', 999999, "999k"},
    {'E', 1000000, "1.0M"},
    {'\n', 4, "   4"},
    {0x1B, 12, "  12"},
    {0x86, 12345, " 12k"},
    {' ', 0, "    "},
}};

std::string CraftedBytes() {
  std::string bytes;
  for (const ExpectedCount& c : Counts) {
    if (c.Code != '\n') bytes.append(static_cast<size_t>(c.Count), static_cast<char>(c.Code));
    if (c.Code == 'A' || c.Code == 'C' || c.Code == 'E' || c.Code == 0x86) bytes += '\n';
  }
  return bytes;
}

int64_t CountOf(uint8_t code) {
  for (const ExpectedCount& c : Counts)
    if (c.Code == code) return c.Count;
  return 0;
}

// The map's rows on the screen: the name, the two figure lines, the column
// labels, then 00h-0Fh.
constexpr int FirstMapRow = 5;
int RowOf(uint8_t code) { return FirstMapRow + code / 16; }
int GlyphColumn(uint8_t code) { return 5 * (code % 16) + 5; }

std::string CountText(const vt::Terminal& term, uint8_t code) {
  std::string text;
  for (int column = GlyphColumn(code) - 4; column < GlyphColumn(code); ++column)
    platform::AppendUtf8(text, vt::CharAt(term, column, RowOf(code)));
  return text;
}

// The index of an indexed colour; -1 for the default one.
int ColourIndex(const VTermColor& colour) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
  if (!VTERM_COLOR_IS_INDEXED(&colour)) return -2;
  return colour.indexed.idx;
}

struct MapScreen {
  censustest::ScratchDir Dir;
  std::string Input = Dir.File("crafted.bin");
  Seen Run;
  vt::Terminal Term;

  explicit MapScreen(const std::vector<std::string>& environment) {
    censustest::WriteFileBytes(Input, CraftedBytes());
    Run = RunAtTerminal({Input, "--map"}, environment);
    Term = vt::Open(25, 80);
    vt::Feed(Term, Run.Terminal);
  }
  ~MapScreen() { vt::Close(Term); }
};

// Every cell where it belongs, with its glyph and its count, and nothing
// scrolled off: the name stands on the first row and the prompt finds a
// row of its own below the legend.
void ExpectEveryCell(const MapScreen& screen) {
  const vt::Terminal& term = screen.Term;
  EXPECT_EQ(vt::RowText(term, 1), " Byte map of: " + screen.Input);
  EXPECT_EQ(vt::RowText(term, 2), " Total: 2014360 bytes, 4 LF's, 0 CR-LF");
  EXPECT_EQ(vt::RowText(term, 4).substr(0, 10), "   _0   _1");
  for (int c = 0; c < 256; ++c) {
    auto code = static_cast<uint8_t>(c);
    EXPECT_EQ(vt::CharAt(term, GlyphColumn(code), RowOf(code)), platform::Cp865Glyphs[code])
        << "glyph of " << c;
    std::string count = output::CompactCount(CountOf(code));
    EXPECT_EQ(CountText(term, code), std::string(4 - count.size(), ' ') + count) << "count of " << c;
  }
  for (const ExpectedCount& c : Counts) EXPECT_EQ(CountText(term, c.Code), c.Shown) << c.Shown;
  EXPECT_LE(vt::Cursor(term).second, 25);
  EXPECT_EQ(vt::RowText(term, vt::Cursor(term).second), "");
}

TEST(MapAtTerminal, EveryCellWithItsGlyphCountAndColours) {
  MapScreen screen({"TERM=xterm"});
  ASSERT_EQ(screen.Run.ExitCode, 0) << screen.Run.Terminal;
  ExpectEveryCell(screen);
  const vt::Terminal& term = screen.Term;

  // The count's background by its order of magnitude, none for no count.
  struct Shade {
    uint8_t Code;
    int Background;
  };
  for (const Shade& s : {Shade{'A', 4}, Shade{'\x1b', 6}, Shade{'B', 2}, Shade{'C', 3},
                         Shade{0x86, 1}, Shade{'D', 5}, Shade{'E', 7}, Shade{'F', -1}}) {
    for (int column = GlyphColumn(s.Code) - 4; column < GlyphColumn(s.Code); ++column)
      EXPECT_EQ(ColourIndex(vt::Cell(term, column, RowOf(s.Code)).bg), s.Background)
          << "byte " << int{s.Code} << " column " << column;
  }
  // The glyph's colour by its kind, on the terminal's own background.
  EXPECT_EQ(ColourIndex(vt::Cell(term, GlyphColumn(0x1B), RowOf(0x1B)).fg), 1);
  EXPECT_EQ(ColourIndex(vt::Cell(term, GlyphColumn(0x7F), RowOf(0x7F)).fg), 1);
  EXPECT_EQ(ColourIndex(vt::Cell(term, GlyphColumn('A'), RowOf('A')).fg), -1);
  EXPECT_TRUE(vt::BoldAt(term, GlyphColumn('A'), RowOf('A')));
  EXPECT_TRUE(vt::BoldAt(term, GlyphColumn('7'), RowOf('7')));
  EXPECT_EQ(ColourIndex(vt::Cell(term, GlyphColumn('+'), RowOf('+')).fg), 2);
  EXPECT_FALSE(vt::BoldAt(term, GlyphColumn('+'), RowOf('+')));
  EXPECT_EQ(ColourIndex(vt::Cell(term, GlyphColumn(0x86), RowOf(0x86)).fg), 5);
  EXPECT_EQ(ColourIndex(vt::Cell(term, GlyphColumn(0x86), RowOf(0x86)).bg), -1);
}

bool AnyColourOrBold(const vt::Terminal& term) {
  for (int row = 1; row <= term.Rows; ++row)
    for (int column = 1; column <= term.Columns; ++column) {
      VTermScreenCell cell = vt::Cell(term, column, row);
      if (ColourIndex(cell.fg) != -1 || ColourIndex(cell.bg) != -1 || cell.attrs.bold) return true;
    }
  return false;
}

TEST(MapAtTerminal, NoColourWithNoColorOrADumbTerminal) {
  for (const std::vector<std::string>& environment :
       {std::vector<std::string>{"TERM=xterm", "NO_COLOR="},
        std::vector<std::string>{"NO_COLOR=1", "TERM=xterm"},
        std::vector<std::string>{"TERM=dumb"}, std::vector<std::string>{}}) {
    MapScreen screen(environment);
    SCOPED_TRACE(environment.empty() ? "no TERM" : environment.back());
    ASSERT_EQ(screen.Run.ExitCode, 0) << screen.Run.Terminal;
    ExpectEveryCell(screen);
    EXPECT_FALSE(AnyColourOrBold(screen.Term));
    EXPECT_EQ(screen.Run.Terminal.find('\x1b'), std::string::npos);
  }
}

// With /C1 the controls end at 9Fh: A0h is above 127 like the rest. The
// colour tells, and the glyphs of 80h to 9Fh are those of 00h to 1Fh.
TEST(MapAtTerminal, C1MakesControlsOf80hTo9FhOnly) {
  censustest::ScratchDir dir;
  censustest::WriteFileBytes(dir.File("high"), "\x80\x9f\xa0\xa1");
  Seen run = RunAtTerminal({dir.File("high"), "--map", "/C1"}, {"TERM=xterm"});
  ASSERT_EQ(run.ExitCode, 0) << run.Terminal;
  vt::Terminal term = vt::Open(25, 80);
  vt::Feed(term, run.Terminal);
  // The name's row, the figures' row and the column labels come first.
  constexpr int firstRow = 4;
  auto at = [&](uint8_t code) { return vt::Cell(term, GlyphColumn(code), firstRow + code / 16); };
  EXPECT_EQ(ColourIndex(at(0x80).fg), 1);
  EXPECT_EQ(ColourIndex(at(0x9F).fg), 1);
  EXPECT_EQ(vt::CharAt(term, GlyphColumn(0x9F), firstRow + 9), platform::Cp865Glyphs[0x1F]);
  EXPECT_EQ(ColourIndex(at(0xA0).fg), 5);
  EXPECT_EQ(ColourIndex(at(0xA1).fg), 5);
  EXPECT_EQ(vt::CharAt(term, GlyphColumn(0xA0), firstRow + 10), platform::Cp865Glyphs[0xA0]);
  vt::Close(term);
}

// The map's title names the input in its visible form at a terminal.
TEST(MapAtTerminal, TheTitleShowsTheNameVisible) {
  censustest::ScratchDir dir;
  std::string hostile = dir.File("m\x1b[2J\x07\x9b");
  censustest::WriteFileBytes(hostile, "x");
  Seen run = RunAtTerminal({hostile, "--map"}, {"TERM=dumb"});
  ASSERT_EQ(run.ExitCode, 0) << run.Terminal;
  EXPECT_TRUE(run.Terminal.starts_with(" Byte map of: " + dir.File("m\\x1B[2J\\x07\\x9B") + "\r"))
      << run.Terminal;
  EXPECT_EQ(run.Terminal.find('\x1b'), std::string::npos);
  EXPECT_EQ(run.Terminal.find('\x07'), std::string::npos);
}

}  // namespace
