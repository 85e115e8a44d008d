// The pager against the recording console: which pages a key script draws,
// and what a page looks like.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "help/helpfile.h"
#include "help/pager.h"
#include "tests/help_fakeconsole.h"

namespace {

using fakeconsole::Fake;

// Keys as the console gives them: extended keys as 0 and the scan code.
const std::vector<uint8_t> PgDn{0, 81}, PgUp{0, 73}, Up{0, 72}, Down{0, 80}, Esc{27},
    AltF2{0, 105}, AltF7{0, 110}, AltF9{0, 112}, AltF10{0, 113}, F1{0, 59}, Home{0, 71};

// Joins the keys into the byte stream the console delivers, so PgDn then Esc becomes 0, 81, 27:
// three reads, not two.
std::vector<uint8_t> Script(std::initializer_list<std::vector<uint8_t>> keys) {
  std::vector<uint8_t> all;
  for (const auto& k : keys) all.insert(all.end(), k.begin(), k.end());
  return all;
}

std::vector<uint8_t> Letters(std::string_view s) { return {s.begin(), s.end()}; }

class PagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakeconsole::ResetFake();
    help::HelpLines = &store;
  }
  // The store dies with the fixture, so the global pointer must not outlast the test.
  void TearDown() override { help::HelpLines = nullptr; }

  // Loads the text, queues the keys and runs the pager to its end. Lines are numbered from 1 and
  // EndMark is one past the last: {"a", "b"} fills store[1] and store[2] and sets EndMark to 3.
  void Page(const std::vector<std::string>& lines, const std::vector<uint8_t>& keys,
            const std::vector<int>& redraws = {}) {
    for (size_t i = 0; i < lines.size(); ++i) help::SetLineText(store[i + 1], lines[i]);
    help::LineIndex = 1;
    help::EndMark = static_cast<int16_t>(lines.size() + 1);
    Fake().Keys.assign(keys.begin(), keys.end());
    Fake().RedrawBeforeRead = redraws;
    help::PageHelp();
  }

  bool EndedWithLineEnd() const { return Fake().Log.back() == "lineend"; }

  help::HelpLineStore store{};
};

struct PagingCase;
void PrintTo(const PagingCase& c, std::ostream* os);

struct PagingCase {
  const char* Name;
  std::vector<std::string> Lines;
  std::vector<uint8_t> Keys;
  std::vector<std::string> Pages;  // each page's lines, each ended by "|"
  bool LineEndAtExit;
  // Reads are counted in bytes: PgDn takes reads 1 and 2, so a 3 after it means just before the
  // next key.
  std::vector<int> Redraws{};  // key reads (from 1) before which the screen was lost
};

void PrintTo(const PagingCase& c, std::ostream* os) { *os << c.Name; }

class PagingTable : public PagerTest, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(PagingTable, DrawsThePagesInOrder) {
  const PagingCase& c = GetParam();
  Page(c.Lines, c.Keys, c.Redraws);
  EXPECT_EQ(Fake().Pages, c.Pages);
  EXPECT_TRUE(Fake().RedrawBeforeRead.empty()) << "redraw requests left";
  EXPECT_EQ(EndedWithLineEnd(), c.LineEndAtExit);
  EXPECT_TRUE(Fake().Keys.empty()) << "keys left unread";
  // However the reader leaves, by Esc on the first page or past the last line, the pager must end
  // with LineIndex at the end mark.
  EXPECT_EQ(help::LineIndex, help::EndMark);
}

INSTANTIATE_TEST_SUITE_P(
    StateTable, PagingTable,
    ::testing::Values(
        PagingCase{"OnePageRedrawnByPgDnAndPgUp", {"a", "b"}, Script({PgDn, PgUp, Esc}),
                   {"a|b|", "a|b|", "a|b|"}, true},
        PagingCase{"PgUpOnFirstPageRedrawsIt", {"a", ".PA", "b"}, Script({PgUp, Esc}),
                   {"a|", "a|"}, true},
        PagingCase{"PgDnAndBack", {"a", ".PA", "b", ".PA", "c"}, Script({PgDn, PgDn, PgUp, PgUp, Esc}),
                   {"a|", "b|", "c|", "b|", "a|"}, true},
        PagingCase{"PgDnOnLastPageRedrawsIt", {"a", ".PA", "b"}, Script({PgDn, PgDn, Esc}),
                   {"a|", "b|", "b|"}, true},
        PagingCase{"PgDnPastFinalPageBreakLeaves", {"a", ".PA", "b", ".PA"}, Script({PgDn, PgDn}),
                   {"a|", "b|"}, false},
        PagingCase{"OtherKeyAtPageBreakShowsEmptyPage", {"a", ".PA", "b", ".PA", "c"},
                   Script({PgDn, Up, PgUp, Home, PgDn, Esc}), {"a|", "b|", "", "b|", "", "c|"}, true},
        PagingCase{"OtherKeyAtEndOfTextLeavesWithoutLineEnd", {"a", ".PA", "b"}, Script({PgDn, F1}),
                   {"a|", "b|"}, false},
        PagingCase{"FirstLinePageBreakGivesEmptyFirstPage", {".PA", "a"}, Script({PgDn, PgDn, PgUp, Esc}),
                   {"", "a|", "", ""}, true},
        PagingCase{"TwoPageBreaksGiveEmptyPage", {"a", ".PA", ".PA", "b"}, Script({PgDn, PgDn, PgUp, Esc}),
                   {"a|", "", "b|", ""}, true},
        PagingCase{"LettersInEitherCase", {"a", ".PA", "b"}, Script({Letters("nPNp"), Esc}),
                   {"a|", "b|", "a|", "b|", "a|"}, true},
        PagingCase{"IQAndEnterAreDropped", {"a", ".PA", "b"}, Script({Letters("IQiq\r x"), Esc}),
                   {"a|"}, true},
        PagingCase{"DownArrowGoesBack", {"a", ".PA", "b"}, Script({PgDn, Down, Esc}),
                   {"a|", "b|", "a|"}, true},
        PagingCase{"AltFunctionKeysPageThroughUpperCasing", {"a", ".PA", "b"},
                   Script({AltF7, AltF2, AltF10, AltF9, Esc}), {"a|", "b|", "a|", "b|", "a|"}, true},
        PagingCase{"EndOfKeyboardInputIsEsc", {"a", ".PA", "b"}, Script({PgDn}), {"a|", "b|"}, true},
        PagingCase{"SmallLettersPaIsText", {".pa", ".PA ", " .PA"}, Script({Esc}),
                   {".pa|.PA | .PA|"}, true},
        // A stop or a resize redraws the page shown, from its first line.
        PagingCase{"RedrawShowsThePageAgain", {"a", ".PA", "b", "c", ".PA", "d"},
                   Script({PgDn, Esc}), {"a|", "a|", "b|c|", "b|c|"}, true, {1, 3}},
        PagingCase{"RedrawOfAnEmptyPage", {"a", ".PA", "b"}, Script({PgDn, PgUp, Up, PgDn, Esc}),
                   {"a|", "b|", "a|", "", "", "b|"}, true, {7}},
        PagingCase{"RedrawOfTheLastPage", {"a", ".PA", "b"}, Script({PgDn, F1}),
                   {"a|", "b|", "b|"}, false, {3}}),
    [](const ::testing::TestParamInfo<PagingCase>& param) { return std::string(param.param.Name); });

// LineIndex and EndMark are both 1, so the pager returns before any page or key read, and the Esc
// is still queued.
TEST_F(PagerTest, EmptyTextDrawsNothing) {
  Page({}, Script({Esc}));
  EXPECT_EQ(Fake().Log, std::vector<std::string>{"colour 15"});
  EXPECT_EQ(Fake().Keys.size(), 1u);
}

TEST_F(PagerTest, PageFrameIndentAndFooter) {
  Page({"one", "", "three"}, Script({Esc}));
  // Esc's line end scrolled the screen up one row: "one" is gone.
  EXPECT_EQ(fakeconsole::RowText(1), "");
  // Drawn on row 3 behind five blanks of indent, then moved up one by the scroll.
  EXPECT_EQ(fakeconsole::RowText(2), "     three");
  EXPECT_EQ(fakeconsole::RowText(24),
            "  Press 'PgDn' for next page 'PgUp' for previous, 'Esc' to exit Help file.");
  EXPECT_EQ(fakeconsole::RowText(25), "");
  EXPECT_EQ(Fake().Row, 25);
  EXPECT_EQ(Fake().Column, 1);
}

TEST_F(PagerTest, FooterPiecesAndIntensity) {
  fakeconsole::ResetFake();
  help::WriteHelpFooter();
  // Key names are high and the words between them low; the pieces add up as 6 + 6 + 15 + 6 + 15 +
  // 5 + 19 = 72 characters.
  std::vector<std::string> expected{"place 3,25", "low",  "text Press ",
                                    "high",       "text 'PgDn'", "low",
                                    "text  for next page ", "high", "text 'PgUp'",
                                    "low",        "text  for previous, ", "high",
                                    "text 'Esc'", "low",  "text  to exit Help file.",
                                    "low"};
  EXPECT_EQ(Fake().Log, expected);
  EXPECT_EQ(Fake().Column, 75);  // 72 characters from column 3
}

TEST_F(PagerTest, HighlightCarriesOverLinesUntilThePageEnds) {
  Page({"x\x02y", "z\x02w", "v\x02", ".PA", "u"}, Script({PgDn, F1}));
  // The last page drawn is "u", at low intensity; check the first page
  // through the log instead of the screen.
  std::vector<std::string> firstPage(Fake().Log.begin(), Fake().Log.begin() + 17);
  // Each 0x02 byte flips the intensity and is not drawn itself. The flip after x lasts through the
  // next line's indent and z, until the second one turns it off; the one after v is still on at
  // the line end.
  std::vector<std::string> expected{"colour 15", "clear", "low", "text      ", "text x", "high", "text y",
                                    "lineend",  "text      ", "text z", "low", "text w", "lineend",
                                    "text      ", "text v", "high", "lineend"};
  EXPECT_EQ(firstPage, expected);
  // Row 1, column 6, the first cell after the indent. The script ends with F1 because that adds no
  // line end, so the page has not scrolled away; u is low although the page before ended high.
  EXPECT_FALSE(Fake().Cells[0][5].High);
  EXPECT_EQ(Fake().Cells[0][5].Byte, 'u');
}

TEST_F(PagerTest, TextColourSetOnceAndPageStartsLow) {
  Page({"a"}, Script({Esc}));
  ASSERT_GE(Fake().Log.size(), 3u);
  EXPECT_EQ(Fake().Log[0], "colour 15");
  EXPECT_EQ(Fake().Log[1], "clear");
  EXPECT_EQ(Fake().Log[2], "low");
  // Colour 15 is 0x0F; low intensity leaves out the bright bit 0x08, which gives 0x07.
  EXPECT_EQ(Fake().Attribute, 0x07);
}

TEST_F(PagerTest, PlainHelpSeparatesPagesByFormFeedsAndLeavesOutSwitches) {
  // The first literal is in two pieces because b is a hex digit, and \x02b would be read as one
  // escape.
  for (const auto& [i, text] : std::vector<std::pair<int, std::string>>{
           {1, "a\x02" "b\x02"}, {2, ".PA"}, {3, ""}, {4, ".pa"}})
    help::SetLineText(store[i], text);
  help::LineIndex = 1;
  help::EndMark = 5;
  help::WritePlainHelp();
  // Line by line: "ab" without its two switches, a form feed for .PA, an empty line, and .pa as
  // plain text, each ended by CR LF.
  EXPECT_EQ(Fake().PlainOut, "ab\r\n\f\r\n\r\n.pa\r\n");
  EXPECT_TRUE(Fake().Log.empty());
}

}  // namespace
