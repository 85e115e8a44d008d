// The rules a file is checked against: what each setting may be, the words
// of --rules=LIST, the reading of the EditorConfig keys, the default rules,
// and how the three are laid over each other. Pure: the .editorconfig files
// themselves are read by platform/editorconfig.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check/fault.h"

namespace check {

// Each setting is Unset until a source speaks; Off is a source saying that
// nothing is checked, over the sources below it.
enum class CharsetRule : uint8_t { Unset, Off, WellFormedUtf8, Utf8, Utf8Bom, Latin1, Utf16Le, Utf16Be };
enum class LineEndRule : uint8_t { Unset, Off, OneStyle, Lf, CrLf, Cr };
enum class FinalNewlineRule : uint8_t { Unset, Off, Required, Forbidden };
enum class TrailingRule : uint8_t { Unset, Off, Forbidden };
enum class IndentRule : uint8_t { Unset, Off, Tabs, Spaces };
enum class ControlsRule : uint8_t { Unset, Off, Forbidden };

// Bits of FaultRule for the kinds a word forbids one by one (no-KIND).
using RuleBits = uint32_t;
constexpr RuleBits BitOf(FaultRule rule) { return RuleBits{1} << static_cast<unsigned>(rule); }

struct RuleSet {
  CharsetRule Charset = CharsetRule::Unset;
  LineEndRule LineEnd = LineEndRule::Unset;
  FinalNewlineRule FinalNewline = FinalNewlineRule::Unset;
  TrailingRule Trailing = TrailingRule::Unset;
  IndentRule Indent = IndentRule::Unset;
  ControlsRule Controls = ControlsRule::Unset;  // control characters, ESC and SUB
  int64_t TabWidth = 0;                 // 0: unset
  int64_t MaxLine = 0;                  // 0: unset; -1: off
  RuleBits Forbidden = 0;               // the kinds forbidden one by one
};

// The rules where nobody else speaks: well-formed UTF-8, one line-end style
// a file, and no control characters but HT, LF, CR and FF.
RuleSet DefaultRules();

// The rules that --rules=LIST gives, or the parameter error's message (an
// unknown word, a malformed number, an empty list or word).
struct RuleListResult {
  RuleSet Rules;
  std::string Error;  // empty when the list is good
};
RuleListResult ParseRuleList(std::string_view list);

// The rules of the EditorConfig properties of one file, as names and
// values in the order the library gives them. Unknown properties and
// values are left alone, as editors leave them.
using EditorConfigProperties = std::vector<std::pair<std::string, std::string>>;
RuleSet RulesOfEditorConfig(const EditorConfigProperties& properties);

// `over` laid over `under`: every setting `over` gives wins; the kinds
// forbidden one by one add up.
RuleSet LayRules(const RuleSet& under, const RuleSet& over);

// The rules a file is checked against, with every setting resolved: the
// default rules, then the .editorconfig ones, then the command line's.
RuleSet ResolveRules(const RuleSet& editorConfig, const RuleSet& commandLine);

// Whether a rule asks for the file as text, so that NUL bytes do not make
// it binary.
bool AsksForText(const RuleSet& rules);

// Whether the file's characters are UTF-8 for counting columns and lengths.
bool CountsUtf8(const RuleSet& rules);

// The tab width that indent_style = tab measures runs of blanks by.
int64_t EffectiveTabWidth(const RuleSet& rules);

}  // namespace check
