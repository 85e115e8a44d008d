// A fault of a checked file against its rules, as every writer of the
// check takes it (the GNU line, JSON Lines, and any other form), and the
// table of the rules' names that faults carry. Plain data, no behaviour.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/places.h"

namespace check {

// What a fault found. The names are those of the census's places where a
// place of that kind is the fault (checked below); the others name what
// was found. The check finds its faults with a scan of its own, since its
// readings differ from the places' in what they count (FF is allowed,
// blanks after tabs align, a line end before the end is a fault under
// insert_final_newline = false) and in the column (the GNU one).
enum class FaultRule : uint8_t {
  Nul,             // a NUL byte in a file checked as text
  Control,         // a control character other than HT, LF, CR and FF
  Esc,
  Sub,
  High,            // a byte above 127
  LoneCr,          // line ends of a style the rule does not want
  LoneLf,
  CrLf,
  Utf8,            // an ill-formed UTF-8 sequence
  Bom,             // a byte order mark where the rule wants none
  MissingBom,      // no byte order mark where the rule wants one
  Utf8InLatin1,    // well-formed UTF-8 text where the rule says Latin-1
  OddLength,       // an odd number of bytes where the rule says UTF-16
  TrailingBlank,
  TabIndent,       // a tab in the indent where the rule says spaces
  SpaceIndent,     // blanks in the indent where the rule says tabs
  LongLine,
  NoFinalNewline,  // no line end at the end where the rule wants one
  FinalNewline,    // a line end at the end where the rule wants none
};

inline constexpr size_t FaultRuleCount = 19;

struct FaultRuleName {
  FaultRule Rule;
  std::string_view Name;         // as written in every fault
  std::string_view Description;  // one line, for the forms that describe their rules
};

inline constexpr std::array<FaultRuleName, FaultRuleCount> FaultRuleNames = {{
    {FaultRule::Nul, "nul", "NUL byte in a text file"},
    {FaultRule::Control, "control", "control character other than HT, LF, CR and FF"},
    {FaultRule::Esc, "esc", "ESC character"},
    {FaultRule::Sub, "sub", "SUB character"},
    {FaultRule::High, "high", "byte above 127"},
    {FaultRule::LoneCr, "lone-cr", "lone CR line end where the rule wants another style"},
    {FaultRule::LoneLf, "lone-lf", "LF line end where the rule wants another style"},
    {FaultRule::CrLf, "crlf", "CR LF line end where the rule wants another style"},
    {FaultRule::Utf8, "utf8", "ill-formed UTF-8"},
    {FaultRule::Bom, "bom", "byte order mark where the rule wants none"},
    {FaultRule::MissingBom, "missing-bom", "no byte order mark where the rule wants one"},
    {FaultRule::Utf8InLatin1, "utf8-in-latin1", "UTF-8 text in a file whose charset is Latin-1"},
    {FaultRule::OddLength, "odd-length", "odd number of bytes in a UTF-16 file"},
    {FaultRule::TrailingBlank, "trailing-blank", "white space at the end of a line"},
    {FaultRule::TabIndent, "tab-indent", "tab in the indent where the rule wants spaces"},
    {FaultRule::SpaceIndent, "space-indent", "blanks in the indent where the rule wants tabs"},
    {FaultRule::LongLine, "long-line", "line longer than the rule allows"},
    {FaultRule::NoFinalNewline, "no-final-newline", "no line end at the end of the file"},
    {FaultRule::FinalNewline, "final-newline", "line end at the end of the file where the rule wants none"},
}};

constexpr bool NamesInEnumOrder() {
  for (size_t k = 0; k < FaultRuleNames.size(); ++k) {
    if (static_cast<size_t>(FaultRuleNames[k].Rule) != k) return false;
  }
  return true;
}
static_assert(NamesInEnumOrder());

// Every kind of place the census names is a rule of the check under the
// same name (but the longest line, which is no fault).
constexpr bool PlaceNamesAreRuleNames() {
  for (std::string_view kind : engine::PlaceKindNames) {
    if (kind == "longest-line") continue;
    bool found = false;
    for (const FaultRuleName& r : FaultRuleNames) found = found || r.Name == kind;
    if (!found) return false;
  }
  return true;
}
static_assert(PlaceNamesAreRuleNames());

constexpr const FaultRuleName& NameOf(FaultRule rule) {
  return FaultRuleNames[static_cast<size_t>(rule)];
}

// One fault: where it is and what it says. The file is the writer's.
struct Fault {
  FaultRule Rule = FaultRule::Nul;
  int64_t Offset = 0;  // of its first byte, from 0
  int64_t Line = 1;    // from 1, counted by LF
  int64_t Column = 1;  // from 1: tab stops every 8, characters by their width in UTF-8
  std::string Message;  // what was found and what the rule wants
  int64_t Count = 1;   // the faults of this rule in the file, this one included
};

}  // namespace check
