// The scan of crafted texts, one a rule and its edge cases: every fault's
// rule, line, GNU column, offset and count as worked out by hand, the same
// whatever pieces the text comes in; and the messages.
#include <gtest/gtest.h>

#include <random>

#include "tests/check_support.h"

namespace {

using testing_support::CheckText;
using testing_support::RulesOfWords;
using namespace std::string_literals;

// One row of the table. Lines and columns count from 1 and offsets from 0. The last number of a
// fault is the rule's total over the whole text, and the faults must come in the order written
// here.
struct ScanCase {
  const char* Name;
  std::string Text;
  const char* Words;  // over the default rules
  std::vector<std::string> Faults;
  // The most places kept for one rule. Counting goes on past it: three CR LF with a limit of 2
  // give two faults, each with the count 3.
  size_t PerRule = 1;
};

void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.Name; }

// Columns follow the screen while lengths count characters. In "\tabcdef" with max-line=4, the
// tab, a, b and c fill the line, so d at offset 4 is the fault; the tab reaches column 8, which
// puts d at column 12. Tab stops stay 8 apart even with tab-width=4, which only sets how many
// blanks make a space indent. When two line end styles are equally frequent, the first one met is
// the file's style. A lone CR takes one column and starts no new line, unless it is the text's
// last byte or not.
const std::vector<ScanCase>& Cases() {
  // Some literals are split after a hex escape, as in "\xBF" "a", because the escape would
  // otherwise take the hex digit a into itself. Texts with a NUL carry the s suffix, since a plain
  // literal would be cut at the NUL when made into a string.
  static const std::vector<ScanCase> cases = {
      {"PlainLfKeepsEveryRule", "a\nb\n", "lf,final-newline,no-trailing-blank,max-line=1", {}},
      {"CrLfInAnLfFile", "a\r\nb\r\n", "lf", {"1:2:1 crlf 2"}},
      {"LoneCrAtTheEnd", "a\nb\r", "lf", {"2:2:3 lone-cr 1"}},
      {"LoneCrInsideALineEndsNoLine", "a\rb\nc\n", "lf", {"1:2:1 lone-cr 1"}},
      {"CrLfRuleFaultsLf", "a\nb\r\n", "crlf", {"1:2:1 lone-lf 1"}},
      {"CrRuleFaultsLf", "a\rb\n", "cr", {"1:4:3 lone-lf 1"}},
      {"MixedFileFaultsItsFewerStyle", "a\nb\nc\r\n", "", {"3:2:5 crlf 1"}},
      {"MixedFileOfTwoAsManyTakesTheFirst", "a\r\nb\n", "", {"2:2:4 lone-lf 1"}},
      {"LinesAfterALoneCrCountOn", "a\rb\nc\r\n", "", {"1:4:3 lone-lf 1", "2:2:5 crlf 1"}},
      {"MissingFinalNewline", "a\nbc", "final-newline", {"2:3:4 no-final-newline 1"}},
      {"FinalCrIsALineEnd", "a\r", "final-newline,cr", {}},
      {"FinalNewlineWhereNoneIsWanted", "a\nb\n", "no-final-newline", {"2:2:3 final-newline 1"}},
      {"FinalCrLfWhereNoneIsWanted", "a\r\n", "no-final-newline", {"1:2:1 final-newline 1"}},
      {"NoFinalNewlineKept", "a\nb", "no-final-newline", {}},
      {"EmptyFileKeepsEndAndCharsetRules", "", "final-newline,utf8-bom", {}},
      {"TrailingBlanksTabsAndVt", "ab  \ncd\t\r\nef \v", "no-trailing-blank",
       {"1:3:2 trailing-blank 3", "2:3:7 trailing-blank 3", "2:9:8 crlf 1", "3:3:12 trailing-blank 3",
        "3:4:13 control 1"},
       3},
      {"TrailingBlankAtTheEnd", "a \t", "no-trailing-blank", {"1:2:1 trailing-blank 1"}},
      {"NoBreakSpaceIsNoBlank", "a\xC2\xA0\n", "no-trailing-blank", {}},
      {"ColumnAfterATab", "\tx\x01", "", {"1:10:2 control 1"}},
      {"ColumnOfWideCharacters", "\xE6\x97\xA5\xE6\x9C\xAC\x1B", "", {"1:5:6 esc 1"}},
      {"ColumnAfterACombiningMark", "e\xCC\x81\x1B", "", {"1:2:3 esc 1"}},
      {"ColumnInLatin1CountsBytes", "\xE6\xE9\xA5\x1B", "latin1", {"1:4:3 esc 1"}},
      {"SubAndDelAreControls", "a\x1A\x7F\n", "", {"1:2:1 sub 1", "1:3:2 control 1"}},
      {"FormFeedIsAllowed", "a\fb\n", "", {}},
      {"ControlsAllowedWhenOff", "a\x01\x1B\n", "control=off", {}},
      {"EscForbiddenAlone", "a\x01\x1B\n", "control=off,no-esc", {"1:3:2 esc 1"}},
      {"IllFormedUtf8", "ab\xC3(\ncaf\xE9\n", "", {"1:3:2 utf8 2", "2:4:8 utf8 2"}, 2},
      {"IllFormedAtTheEnd", "a\xE2\x82", "", {"1:2:1 utf8 1"}},
      {"Latin1FileDeclaredUtf8", "caf\xE9\n", "utf8", {"1:4:3 utf8 1"}},
      {"Latin1FileDeclaredLatin1", "caf\xE9\n", "latin1", {}},
      {"Utf8FileDeclaredLatin1", "caf\xC3\xA9 \xC3\xA9\n", "latin1", {"1:4:3 utf8-in-latin1 1"}},
      {"AsciiFileDeclaredLatin1", "cafe\n", "latin1", {}},
      {"BomWithUtf8", "\xEF\xBB\xBF" "a\n", "utf8", {"1:1:0 bom 1"}},
      {"BomAllowedByTheDefault", "\xEF\xBB\xBF" "a\n", "", {}},
      {"BomWithLatin1", "\xEF\xBB\xBF" "a\n", "latin1", {"1:1:0 bom 1"}},
      {"BomForbiddenAlone", "\xEF\xBB\xBF" "a\n", "no-bom", {"1:1:0 bom 1"}},
      {"MissingBom", "a\n", "utf8-bom", {"1:1:0 missing-bom 1"}},
      {"BomWanted", "\xEF\xBB\xBF" "a\n", "utf8-bom", {}},
      {"LongLine", "abcdef\n", "max-line=4", {"1:5:4 long-line 1"}},
      {"LongLineCountsATabAsOne", "\tabcdef\n", "max-line=4", {"1:12:4 long-line 1"}},
      {"LongLineCountsCharacters", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\n\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\n",
       "max-line=4", {"2:5:17 long-line 1"}},
      {"LongLineAfterAByteOrderMark", "\xEF\xBB\xBF" "abcd\nabcde", "max-line=4", {"2:5:12 long-line 1"}},
      {"LongLineInLatin1CountsBytes", "\xC3\xA9\xC3\xA9\xC3\xA9\n", "latin1,max-line=4",
       {"1:1:0 utf8-in-latin1 1", "1:5:4 long-line 1"}},
      {"LongLineLeavesTheCrOut", "abcd\r\nabcd\r", "max-line=4,eol=off", {}},
      {"IndentOfTabsWithSpacesRule", "\tx\n  y\n\t\tz\n", "indent=space", {"1:1:0 tab-indent 2"}},
      {"AlignmentAfterTabs", "\t  x\n  y\n", "indent=tab,tab-width=4", {}},
      {"RunOfTabWidthBlanks", "\t    x\n", "indent=tab,tab-width=4", {"1:9:1 space-indent 1"}},
      {"BlankBeforeATab", "x\n \ty\n", "indent=tab,tab-width=4", {"2:1:2 space-indent 1"}},
      {"TabAfterTheIndentIsNoIndent", "x\ty\n", "indent=space", {}},
      {"NoSpaceIndent", "a\n b\n", "no-space-indent", {"2:1:2 space-indent 1"}},
      {"NulAskedFor", "a\0b"s, "no-nul", {"1:2:1 nul 1"}},
      {"HighBytesOneByOne", "\xC3\xA9\n", "no-high", {"1:1:0 high 2"}},
      {"Utf16OddLength", "a\0b"s, "utf16le", {"1:3:2 odd-length 1"}},
      {"Utf16OtherOrder", "\xFE\xFF\0a"s, "utf16le", {"1:1:0 bom 1"}},
      {"SpecialsAfterLongRuns", std::string(40, 'a') + "\x7F" + std::string(20, 'b') + "\x1B" +
                                    std::string(17, 'c') + "\x01\n",
       "", {"1:41:40 control 2", "1:62:61 esc 1", "1:80:79 control 2"}, 2},
      {"FirstKOfEachRule", "a\r\nb\r\nc\r\n", "lf", {"1:2:1 crlf 3", "2:2:4 crlf 3"}, 2},
  };
  return cases;
}

// Empty, as the table needs no shared state; it makes each row a test of its own for both bodies
// below.
class ScanTable : public ::testing::TestWithParam<ScanCase> {};

// The text goes in as one piece, which is the base that the cut texts are held against.
TEST_P(ScanTable, FaultsAreWhereTheTextHasThem) {
  const ScanCase& c = GetParam();
  check::RuleSet rules = RulesOfWords(c.Words);
  EXPECT_EQ(CheckText(c.Text, rules, c.PerRule).Lines, c.Faults);
}

// What the scan knows must survive the end of a piece: a cut can fall between CR and LF, inside a
// UTF-8 sequence or in the byte order mark. A text of n bytes is tried with n + 1 cuts, where 0
// and n also feed an empty piece.
TEST_P(ScanTable, AnyCutGivesTheSameFaults) {
  const ScanCase& c = GetParam();
  check::RuleSet rules = RulesOfWords(c.Words);
  for (size_t cut = 0; cut <= c.Text.size(); ++cut) {
    EXPECT_EQ(CheckText(c.Text, rules, c.PerRule, {cut}).Lines, c.Faults) << "cut at " << cut;
  }
  std::vector<size_t> everyByte;
  // Offsets must rise, since CheckText passes over a cut that lies behind the last one. Starting
  // at 1 avoids an empty first piece.
  for (size_t k = 1; k < c.Text.size(); ++k) everyByte.push_back(k);
  EXPECT_EQ(CheckText(c.Text, rules, c.PerRule, everyByte).Lines, c.Faults) << "one byte at a time";
}

// The row's name becomes part of the test's name, so it must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Check, ScanTable, ::testing::ValuesIn(Cases()),
                         [](const auto& param) { return std::string(param.param.Name); });

TEST(CheckScan, NulMakesTheFileBinary) {
  // The length is given because a string made from the bare literal would end at the NUL.
  EXPECT_TRUE(CheckText(std::string("a\0b", 3), RulesOfWords("")).Binary);
  EXPECT_TRUE(CheckText(std::string("a\0b", 3), RulesOfWords("lf,utf8")).Binary);
  EXPECT_FALSE(CheckText("ab", RulesOfWords("")).Binary);
}

// Each text must break exactly one rule, the defaults included, as the check below accepts a
// single fault. Two LF under crlf still make one, since CheckText keeps one place a rule unless
// told otherwise.
TEST(CheckScan, MessagesSayWhatWasFoundAndWhatTheRuleWants) {
  struct Said {
    std::string Text;
    const char* Words;
    const char* Message;
  };
  const Said said[] = {
      {"a\r\n", "lf", "CR LF line end; the rule is LF"},
      {"a\nb\r", "lf", "lone CR line end; the rule is LF"},
      {"a\nb\n", "crlf", "LF line end; the rule is CR LF"},
      {"a\nb\nc\r\n", "", "CR LF line end; the rule is one style a file, and most of its line ends are LF"},
      {"a\r\n", "no-crlf", "CR LF line end; the rule is none"},
      {"a\x0B", "", "control character 0x0B; the rule is no control characters but HT, LF, CR and FF"},
      {"\xC3(", "", "ill-formed UTF-8 byte C3; the rule is UTF-8"},
      {"\xE2\x82", "", "ill-formed UTF-8 bytes E2 82; the rule is UTF-8"},
      {"\xEF\xBB\xBF", "utf8", "byte order mark; the rule is UTF-8 without one"},
      {"x", "utf8-bom", "no byte order mark; the rule is UTF-8 with one"},
      {"\xC3\xA9\xC3\xA9", "latin1", "well-formed UTF-8 with 2 characters beyond ASCII; the rule is Latin-1"},
      {"abc", "utf16be", "odd number of bytes (3); the rule is UTF-16BE"},
      {"a \n", "no-trailing-blank", "white space at the end of the line; the rule is none"},
      {"\tx", "indent=space", "tab in the indent; the rule is spaces"},
      {" \tx", "indent=tab", "blank before a tab in the indent; the rule is tabs"},
      {"        x", "indent=tab", "8 blanks in the indent; the rule is tabs, and fewer blanks after them"},
      {"abcdef\n", "max-line=4", "line of 6 characters; the rule is at most 4"},
      {"a", "final-newline", "no line end at the end of the file; the rule is one"},
      {"a\n", "no-final-newline", "line end at the end of the file; the rule is none"},
  };
  for (const Said& s : said) {
    auto checked = CheckText(s.Text, RulesOfWords(s.Words));
    // Stops the test before Faults[0] is read from an empty list.
    ASSERT_EQ(checked.Faults.size(), 1u) << s.Message;
    EXPECT_EQ(checked.Faults[0].Message, s.Message);
  }
}

// A plain reference for the line ends, control characters and trailing
// blanks of random texts: the text cut into lines first, each line looked
// at on its own, the column counted in bytes with the tab stops (ASCII
// only, so that bytes are characters of width one).
std::vector<std::string> Reference(const std::string& text) {
  std::vector<std::string> out;
  int64_t lf = 0, crlf = 0;
  // Line ends are kept apart until the whole text is read, because which style is at fault depends
  // on the totals.
  std::vector<std::string> lfPlaces, crlfPlaces, others;
  size_t start = 0;
  int64_t line = 1;
  // The loop is left through last. A text that ends in LF has one more pass with an empty body,
  // which adds nothing.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    bool last = end == std::string::npos;
    std::string body = text.substr(start, (last ? text.size() : end) - start);
    bool cr = !last && !body.empty() && body.back() == '\r';
    // Without the CR, body.size() is the place of the line end in both styles: for "a\r\n" it is
    // 1, the CR's own offset. It also lets blanks before a CR LF count as trailing.
    if (cr) body.pop_back();
    auto columnOf = [&](size_t k) {
      int64_t col = 1;
      // A tab moves to the next stop: from column 1 or 8 to 9, from 9 to 17.
      for (size_t j = 0; j < k; ++j) col = body[j] == '\t' ? (col - 1) / 8 * 8 + 9 : col + 1;
      return col;
    };
    auto place = [&](size_t k) {
      return std::to_string(line) + ":" + std::to_string(columnOf(k)) + ":" + std::to_string(start + k);
    };
    for (size_t k = 0; k < body.size(); ++k) {
      if (body[k] == 0x01 || body[k] == 0x7F) others.push_back(place(k) + " control");
      if (body[k] == 0x1B) others.push_back(place(k) + " esc");
    }
    size_t keep = body.find_last_not_of(" \t");
    // For "ab  " the last other byte is at 1, so the run starts at 2. A line of blanks alone has
    // no such byte, and its run starts at 0.
    size_t runStart = keep == std::string::npos ? 0 : keep + 1;
    if (runStart < body.size()) others.push_back(place(runStart) + " trailing-blank");
    // The last piece has no LF, so it must not be counted as a line end.
    if (last) break;
    (cr ? crlfPlaces : lfPlaces).push_back(place(body.size()));
    ++(cr ? crlf : lf);
    start = end + 1;
    ++line;
  }
  out = others;
  bool crlfMain = crlf > lf || (crlf == lf && !crlfPlaces.empty() && crlfPlaces[0] < lfPlaces[0]);
  std::vector<std::string>& faulty = crlfMain ? lfPlaces : crlfPlaces;
  const char* name = crlfMain ? " lone-lf" : " crlf";
  for (const std::string& p : faulty) out.push_back(p + name);
  return out;
}

// The reference keeps no totals, so the count is left out; the rest must match its spelling
// exactly.
std::vector<std::string> WithoutCounts(const std::vector<check::Fault>& faults) {
  std::vector<std::string> out;
  for (const check::Fault& f : faults) {
    out.push_back(std::to_string(f.Line) + ":" + std::to_string(f.Column) + ":" + std::to_string(f.Offset) + " " +
                  std::string(check::NameOf(f.Rule).Name));
  }
  return out;
}

TEST(CheckScan, RandomTextsAgreeWithAPlainReference) {
  // A fixed seed gives the same texts in each run, so a failure can be repeated.
  std::mt19937 random(27);
  // Mostly letters, so that the quick search meets long runs of them too.
  const char alphabet[] = {'a', 'a', 'a', 'a', 'a', 'a', 'b', ' ', '\t', '\n', '\r', 0x01, 0x1B, 0x7F};
  check::RuleSet rules = RulesOfWords("no-trailing-blank");
  for (int round = 0; round < 400; ++round) {
    std::string text;
    size_t length = random() % 200;
    for (size_t k = 0; k < length; ++k) {
      char c = alphabet[random() % sizeof alphabet];
      if (c == '\r') c = random() % 2 ? '\r' : 'a';
      // A CR only before an LF: a lone CR is left to the table.
      if (c == '\r') text += "\r\n";
      else text += c;
    }
    std::vector<std::string> expected = Reference(text);
    // The limit of 1000 is above the 398 bytes a text can reach, 199 draws of CR LF, so no place
    // is dropped. The cut may fall anywhere, both ends included.
    auto checked = CheckText(text, rules, 1000, {random() % (text.size() + 1)});
    std::vector<std::string> got = WithoutCounts(checked.Faults);
    // The reference groups its faults by kind, so both lists are sorted before they are compared.
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected) << "text: " << ::testing::PrintToString(text);
  }
}

}  // namespace
