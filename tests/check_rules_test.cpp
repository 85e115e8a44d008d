// The words of --rules=LIST, the EditorConfig properties read as rules,
// and how the default rules, the .editorconfig ones and the command line's
// lie over each other.
#include <gtest/gtest.h>

#include "check/rules.h"

namespace {

using check::CharsetRule;
using check::FaultRule;
using check::LineEndRule;

// The list gives one word for each kind of rule, so a word that wrote to another's field would
// show in one of the checks below.
TEST(CheckRules, WordsSetTheirRules) {
  check::RuleListResult r =
      check::ParseRuleList("utf8,lf,final-newline,no-bom,no-trailing-blank,max-line=100,indent=tab,tab-width=4");
  // If the list were refused, the fields below would say nothing about the words, so the test
  // stops here.
  ASSERT_EQ(r.Error, "");
  EXPECT_EQ(r.Rules.Charset, CharsetRule::Utf8);
  EXPECT_EQ(r.Rules.LineEnd, LineEndRule::Lf);
  EXPECT_EQ(r.Rules.FinalNewline, check::FinalNewlineRule::Required);
  EXPECT_EQ(r.Rules.Trailing, check::TrailingRule::Forbidden);
  EXPECT_EQ(r.Rules.Indent, check::IndentRule::Tabs);
  EXPECT_EQ(r.Rules.MaxLine, 100);
  EXPECT_EQ(r.Rules.TabWidth, 4);
  // Compared for equality, so Bom must be the only bit set: no-bom goes into this mask, while
  // no-trailing-blank has a field of its own.
  EXPECT_EQ(r.Rules.Forbidden, check::BitOf(FaultRule::Bom));
}

// Errors are compared whole, with the refused text at their end; for an empty item that is the
// entire list, as in lf,,utf8. Case matters, so LF is unknown. The range is tried just outside
// both ends, at 0 and 1000000001, and the twenty nines do not fit in 64 bits, so an overflow must
// be refused and not wrapped.
TEST(CheckRules, BadListsAreRefusedWithTheirReason) {
  struct Bad {
    const char* List;
    const char* Error;
  };
  const Bad bad[] = {
      {"", "Rule list is empty"},
      {"lf,", "Rule list holds an empty rule: lf,"},
      {",lf", "Rule list holds an empty rule: ,lf"},
      {"lf,,utf8", "Rule list holds an empty rule: lf,,utf8"},
      {"LF", "Unknown rule: LF"},
      {"utf-8", "Unknown rule: utf-8"},
      {"max-line", "Unknown rule: max-line"},
      {"max-line=", "Rule's number must be from 1 to 1000000000: max-line="},
      {"max-line=0", "Rule's number must be from 1 to 1000000000: max-line=0"},
      {"max-line=-3", "Rule's number must be from 1 to 1000000000: max-line=-3"},
      {"max-line=12x", "Rule's number must be from 1 to 1000000000: max-line=12x"},
      {"max-line=1000000001", "Rule's number must be from 1 to 1000000000: max-line=1000000001"},
      {"tab-width=99999999999999999999", "Rule's number must be from 1 to 1000000000: tab-width=99999999999999999999"},
  };
  for (const Bad& b : bad) EXPECT_EQ(check::ParseRuleList(b.List).Error, b.Error) << b.List;
}

// Unlike the command line's words, the charset is matched here in capitals too, and a key that is
// not known changes nothing.
TEST(CheckRules, EditorConfigKeysAreRead) {
  check::RuleSet r = check::RulesOfEditorConfig({{"charset", "UTF-8-BOM"},
                                                 {"end_of_line", "crlf"},
                                                 {"insert_final_newline", "false"},
                                                 {"trim_trailing_whitespace", "true"},
                                                 {"indent_style", "space"},
                                                 {"indent_size", "2"},
                                                 {"max_line_length", "off"},
                                                 {"unknown_key", "x"}});
  EXPECT_EQ(r.Charset, CharsetRule::Utf8Bom);
  EXPECT_EQ(r.LineEnd, LineEndRule::CrLf);
  EXPECT_EQ(r.FinalNewline, check::FinalNewlineRule::Forbidden);
  EXPECT_EQ(r.Trailing, check::TrailingRule::Forbidden);
  EXPECT_EQ(r.Indent, check::IndentRule::Spaces);
  EXPECT_EQ(r.TabWidth, 2);
  // The word off has a value of its own, so it can be told from a length.
  EXPECT_EQ(r.MaxLine, -1);
  // tab_width wins over indent_size, which gives the width only when it stands alone. In the next
  // check indent_size is no number, so the width stays 0.
  EXPECT_EQ(check::RulesOfEditorConfig({{"indent_size", "2"}, {"tab_width", "8"}}).TabWidth, 8);
  EXPECT_EQ(check::RulesOfEditorConfig({{"indent_size", "tab"}}).TabWidth, 0);
  // Values an editor would not know are left alone.
  check::RuleSet odd = check::RulesOfEditorConfig({{"charset", "koi8-r"}, {"end_of_line", "unset"}});
  EXPECT_EQ(odd.Charset, CharsetRule::Unset);
  EXPECT_EQ(odd.LineEnd, LineEndRule::Unset);
}

TEST(CheckRules, CommandLineLiesOverEditorConfigOverTheDefaults) {
  check::RuleSet none = check::ResolveRules({}, {});
  EXPECT_EQ(none.Charset, CharsetRule::WellFormedUtf8);
  EXPECT_EQ(none.LineEnd, LineEndRule::OneStyle);
  EXPECT_EQ(none.Controls, check::ControlsRule::Forbidden);

  // Each layer decides one field: only the file sets the charset, both set the line end and crlf
  // wins over lf, and neither sets Controls, so the default stays. no-esc adds its bit without
  // touching Controls.
  check::RuleSet fromFile = check::RulesOfEditorConfig({{"charset", "latin1"}, {"end_of_line", "lf"}});
  check::RuleSet given = check::ParseRuleList("crlf,no-esc").Rules;
  check::RuleSet r = check::ResolveRules(fromFile, given);
  EXPECT_EQ(r.Charset, CharsetRule::Latin1);
  EXPECT_EQ(r.LineEnd, LineEndRule::CrLf);
  EXPECT_EQ(r.Controls, check::ControlsRule::Forbidden);
  EXPECT_EQ(r.Forbidden, check::BitOf(FaultRule::Esc));
  // Off is a set value, not Unset, so the default charset rule does not come back in its place.
  EXPECT_EQ(check::ResolveRules({}, check::ParseRuleList("charset=off,eol=off").Rules).Charset, CharsetRule::Off);
}

// A NUL otherwise makes the scan call a text binary and report no faults, so rules about NUL or
// UTF-16 must be able to ask for the text all the same.
TEST(CheckRules, OnlyNulRulesAndUtf16AskForText) {
  EXPECT_FALSE(check::AsksForText(check::ResolveRules({}, check::ParseRuleList("utf8,lf").Rules)));
  EXPECT_TRUE(check::AsksForText(check::ResolveRules({}, check::ParseRuleList("no-nul").Rules)));
  EXPECT_TRUE(check::AsksForText(check::ResolveRules({}, check::ParseRuleList("utf16be").Rules)));
}

}  // namespace
