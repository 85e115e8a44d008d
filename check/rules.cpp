#include "check/rules.h"

#include <array>
#include <charconv>

namespace check {

namespace {

using Setter = void (*)(RuleSet&);

struct RuleWord {
  std::string_view Word;
  Setter Set;
};

template <FaultRule R>
void Forbid(RuleSet& r) {
  r.Forbidden |= BitOf(R);
}

const std::array<RuleWord, 32> RuleWords{{
    {"utf8", [](RuleSet& r) { r.Charset = CharsetRule::Utf8; }},
    {"utf8-bom", [](RuleSet& r) { r.Charset = CharsetRule::Utf8Bom; }},
    {"latin1", [](RuleSet& r) { r.Charset = CharsetRule::Latin1; }},
    {"utf16le", [](RuleSet& r) { r.Charset = CharsetRule::Utf16Le; }},
    {"utf16be", [](RuleSet& r) { r.Charset = CharsetRule::Utf16Be; }},
    {"charset=off", [](RuleSet& r) { r.Charset = CharsetRule::Off; }},
    {"lf", [](RuleSet& r) { r.LineEnd = LineEndRule::Lf; }},
    {"crlf", [](RuleSet& r) { r.LineEnd = LineEndRule::CrLf; }},
    {"cr", [](RuleSet& r) { r.LineEnd = LineEndRule::Cr; }},
    {"one-eol", [](RuleSet& r) { r.LineEnd = LineEndRule::OneStyle; }},
    {"eol=off", [](RuleSet& r) { r.LineEnd = LineEndRule::Off; }},
    {"final-newline", [](RuleSet& r) { r.FinalNewline = FinalNewlineRule::Required; }},
    {"no-final-newline", [](RuleSet& r) { r.FinalNewline = FinalNewlineRule::Forbidden; }},
    {"final-newline=off", [](RuleSet& r) { r.FinalNewline = FinalNewlineRule::Off; }},
    {"no-trailing-blank", [](RuleSet& r) { r.Trailing = TrailingRule::Forbidden; }},
    {"trailing-blank=off", [](RuleSet& r) { r.Trailing = TrailingRule::Off; }},
    {"indent=tab", [](RuleSet& r) { r.Indent = IndentRule::Tabs; }},
    {"indent=space", [](RuleSet& r) { r.Indent = IndentRule::Spaces; }},
    {"indent=off", [](RuleSet& r) { r.Indent = IndentRule::Off; }},
    {"no-control", [](RuleSet& r) { r.Controls = ControlsRule::Forbidden; }},
    {"control=off", [](RuleSet& r) { r.Controls = ControlsRule::Off; }},
    {"max-line=off", [](RuleSet& r) { r.MaxLine = -1; }},
    {"no-nul", Forbid<FaultRule::Nul>},
    {"no-esc", Forbid<FaultRule::Esc>},
    {"no-sub", Forbid<FaultRule::Sub>},
    {"no-high", Forbid<FaultRule::High>},
    {"no-lone-cr", Forbid<FaultRule::LoneCr>},
    {"no-lone-lf", Forbid<FaultRule::LoneLf>},
    {"no-crlf", Forbid<FaultRule::CrLf>},
    {"no-bom", Forbid<FaultRule::Bom>},
    {"no-tab-indent", Forbid<FaultRule::TabIndent>},
    {"no-space-indent", Forbid<FaultRule::SpaceIndent>},
}};

// The largest number a word may give: far beyond any real line, and well
// inside every counter.
constexpr int64_t LargestNumber = 1000000000;

std::optional<int64_t> PositiveNumber(std::string_view text) {
  int64_t value = 0;
  if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < 1 || value > LargestNumber) return std::nullopt;
  return value;
}

// A word with a number: "max-line=N", "tab-width=N"; the error's message
// when its number is malformed, nullopt when the word is none of them.
std::optional<std::string> TakeNumberWord(std::string_view word, RuleSet& rules) {
  struct NumberWord {
    std::string_view Prefix;
    int64_t RuleSet::*Field;
  };
  static constexpr std::array<NumberWord, 2> NumberWords{{
      {"max-line=", &RuleSet::MaxLine},
      {"tab-width=", &RuleSet::TabWidth},
  }};
  for (const NumberWord& w : NumberWords) {
    if (!word.starts_with(w.Prefix)) continue;
    std::optional<int64_t> n = PositiveNumber(word.substr(w.Prefix.size()));
    if (!n) return "Rule's number must be from 1 to 1000000000: " + std::string(word);
    rules.*w.Field = *n;
    return std::string();
  }
  return std::nullopt;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

RuleSet DefaultRules() {
  RuleSet r;
  r.Charset = CharsetRule::WellFormedUtf8;
  r.LineEnd = LineEndRule::OneStyle;
  r.Controls = ControlsRule::Forbidden;
  return r;
}

RuleListResult ParseRuleList(std::string_view list) {
  RuleListResult result;
  if (list.empty()) {
    result.Error = "Rule list is empty";
    return result;
  }
  size_t at = 0;
  for (;;) {
    size_t comma = list.find(',', at);
    std::string_view word = list.substr(at, comma == std::string_view::npos ? list.npos : comma - at);
    if (word.empty()) {
      result.Error = "Rule list holds an empty rule: " + std::string(list);
      return result;
    }
    bool known = false;
    for (const RuleWord& w : RuleWords) {
      if (w.Word == word) {
        w.Set(result.Rules);
        known = true;
        break;
      }
    }
    if (!known) {
      std::optional<std::string> error = TakeNumberWord(word, result.Rules);
      if (!error) {
        result.Error = "Unknown rule: " + std::string(word);
        return result;
      }
      if (!error->empty()) {
        result.Error = *error;
        return result;
      }
    }
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  return result;
}

namespace {

void TakeCharset(RuleSet& r, std::string_view v) {
  if (v == "utf-8") r.Charset = CharsetRule::Utf8;
  if (v == "utf-8-bom") r.Charset = CharsetRule::Utf8Bom;
  if (v == "latin1") r.Charset = CharsetRule::Latin1;
  if (v == "utf-16le") r.Charset = CharsetRule::Utf16Le;
  if (v == "utf-16be") r.Charset = CharsetRule::Utf16Be;
}

void TakeEndOfLine(RuleSet& r, std::string_view v) {
  if (v == "lf") r.LineEnd = LineEndRule::Lf;
  if (v == "crlf") r.LineEnd = LineEndRule::CrLf;
  if (v == "cr") r.LineEnd = LineEndRule::Cr;
}

void TakeFinalNewline(RuleSet& r, std::string_view v) {
  if (v == "true") r.FinalNewline = FinalNewlineRule::Required;
  if (v == "false") r.FinalNewline = FinalNewlineRule::Forbidden;
}

void TakeTrailing(RuleSet& r, std::string_view v) {
  if (v == "true") r.Trailing = TrailingRule::Forbidden;
  if (v == "false") r.Trailing = TrailingRule::Off;
}

void TakeIndentStyle(RuleSet& r, std::string_view v) {
  if (v == "tab") r.Indent = IndentRule::Tabs;
  if (v == "space") r.Indent = IndentRule::Spaces;
}

void TakeMaxLine(RuleSet& r, std::string_view v) {
  if (v == "off") r.MaxLine = -1;
  if (std::optional<int64_t> n = PositiveNumber(v)) r.MaxLine = *n;
}

struct Property {
  std::string_view Name;
  void (*Take)(RuleSet&, std::string_view);
};

const std::array<Property, 6> Properties{{
    {"charset", TakeCharset},
    {"end_of_line", TakeEndOfLine},
    {"insert_final_newline", TakeFinalNewline},
    {"trim_trailing_whitespace", TakeTrailing},
    {"indent_style", TakeIndentStyle},
    {"max_line_length", TakeMaxLine},
}};

}  // namespace

RuleSet RulesOfEditorConfig(const EditorConfigProperties& properties) {
  RuleSet r;
  std::optional<int64_t> tabWidth, indentSize;
  for (const auto& [rawName, rawValue] : properties) {
    std::string name = Lower(rawName);
    std::string value = Lower(rawValue);
    for (const Property& p : Properties) {
      if (p.Name == name) p.Take(r, value);
    }
    if (name == "tab_width") tabWidth = PositiveNumber(value);
    if (name == "indent_size") indentSize = PositiveNumber(value);
  }
  // tab_width when given; otherwise a numeric indent_size stands for it, as
  // the EditorConfig rules say.
  if (tabWidth) r.TabWidth = *tabWidth;
  else if (indentSize) r.TabWidth = *indentSize;
  return r;
}

RuleSet LayRules(const RuleSet& under, const RuleSet& over) {
  RuleSet r = under;
  if (over.Charset != CharsetRule::Unset) r.Charset = over.Charset;
  if (over.LineEnd != LineEndRule::Unset) r.LineEnd = over.LineEnd;
  if (over.FinalNewline != FinalNewlineRule::Unset) r.FinalNewline = over.FinalNewline;
  if (over.Trailing != TrailingRule::Unset) r.Trailing = over.Trailing;
  if (over.Indent != IndentRule::Unset) r.Indent = over.Indent;
  if (over.Controls != ControlsRule::Unset) r.Controls = over.Controls;
  if (over.TabWidth != 0) r.TabWidth = over.TabWidth;
  if (over.MaxLine != 0) r.MaxLine = over.MaxLine;
  r.Forbidden |= over.Forbidden;
  return r;
}

RuleSet ResolveRules(const RuleSet& editorConfig, const RuleSet& commandLine) {
  return LayRules(LayRules(DefaultRules(), editorConfig), commandLine);
}

bool AsksForText(const RuleSet& rules) {
  return (rules.Forbidden & BitOf(FaultRule::Nul)) != 0 || rules.Charset == CharsetRule::Utf16Le ||
         rules.Charset == CharsetRule::Utf16Be;
}

bool CountsUtf8(const RuleSet& rules) {
  return rules.Charset != CharsetRule::Latin1 && rules.Charset != CharsetRule::Utf16Le &&
         rules.Charset != CharsetRule::Utf16Be;
}

int64_t EffectiveTabWidth(const RuleSet& rules) { return rules.TabWidth > 0 ? rules.TabWidth : 8; }

}  // namespace check
