#include "check/faults.h"

#include <algorithm>

#include "check/column.h"

namespace check {

namespace {

std::string Hex(int64_t byte) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  return {Digits[(byte >> 4) & 15], Digits[byte & 15]};
}

std::string_view StyleName(FaultRule style) {
  switch (style) {
    case FaultRule::CrLf:
      return "CR LF";
    case FaultRule::LoneCr:
      return "CR";
    default:
      return "LF";
  }
}

std::string_view WantedStyle(LineEndRule rule) {
  switch (rule) {
    case LineEndRule::CrLf:
      return "CR LF";
    case LineEndRule::Cr:
      return "CR";
    default:
      return "LF";
  }
}

std::string LineEndMessage(FaultRule style, const FaultPlace& p, const RuleSet& r) {
  std::string found = style == FaultRule::LoneCr ? "lone CR line end" : std::string(StyleName(style)) + " line end";
  if (p.Variant == 0) return found + "; the rule is " + std::string(WantedStyle(r.LineEnd));
  if (p.Variant == 1) {
    return found + "; the rule is one style a file, and most of its line ends are " +
           std::string(StyleName(static_cast<FaultRule>(p.Detail)));
  }
  return found + "; the rule is none";
}

std::string ControlRule(const RuleSet& r) {
  return r.Controls == ControlsRule::Forbidden ? "the rule is no control characters but HT, LF, CR and FF"
                                               : "the rule is none";
}

std::string_view CharsetName(CharsetRule c) {
  switch (c) {
    case CharsetRule::Utf16Le:
      return "UTF-16LE";
    case CharsetRule::Utf16Be:
      return "UTF-16BE";
    case CharsetRule::Latin1:
      return "Latin-1";
    default:
      return "UTF-8";
  }
}

std::string IllFormedMessage(const FaultPlace& p) {
  std::string bytes;
  for (int64_t k = 0; k < p.Detail; ++k) {
    if (k > 0) bytes += ' ';
    bytes += Hex((p.Bytes >> (8 * k)) & 0xFF);
  }
  return std::string(p.Detail > 1 ? "ill-formed UTF-8 bytes " : "ill-formed UTF-8 byte ") + bytes +
         "; the rule is UTF-8";
}

std::string BomMessage(const FaultPlace& p) {
  switch (p.Variant) {
    case 0:
      return "byte order mark; the rule is UTF-8 without one";
    case 1:
      return "UTF-8 byte order mark; the rule is Latin-1";
    case 2:
      return "byte order mark; the rule is none";
    case 3:
      return "UTF-16BE byte order mark; the rule is UTF-16LE";
    default:
      return "UTF-16LE byte order mark; the rule is UTF-16BE";
  }
}

std::string SpaceIndentMessage(const FaultPlace& p) {
  switch (p.Variant) {
    case BlankBeforeTab:
      return "blank before a tab in the indent; the rule is tabs";
    case RunOfBlanks:
      return std::to_string(p.Detail) + " blanks in the indent; the rule is tabs, and fewer blanks after them";
    default:
      return "blank at the start of the line; the rule is none";
  }
}

}  // namespace

std::string FaultMessage(FaultRule rule, const FaultPlace& p, const RuleSet& r) {
  switch (rule) {
    case FaultRule::Nul:
      return "NUL byte; the rule is text without it";
    case FaultRule::Control:
      return "control character 0x" + Hex(p.Detail) + "; " + ControlRule(r);
    case FaultRule::Esc:
      return "ESC character; " + ControlRule(r);
    case FaultRule::Sub:
      return "SUB character; " + ControlRule(r);
    case FaultRule::High:
      return "byte 0x" + Hex(p.Detail) + " above 127; the rule is none";
    case FaultRule::LoneCr:
    case FaultRule::LoneLf:
    case FaultRule::CrLf:
      return LineEndMessage(rule, p, r);
    case FaultRule::Utf8:
      return IllFormedMessage(p);
    case FaultRule::Bom:
      return BomMessage(p);
    case FaultRule::MissingBom:
      return "no byte order mark; the rule is UTF-8 with one";
    case FaultRule::Utf8InLatin1:
      return "well-formed UTF-8 with " + std::to_string(p.Detail) +
             (p.Detail == 1 ? " character" : " characters") + " beyond ASCII; the rule is Latin-1";
    case FaultRule::OddLength:
      return "odd number of bytes (" + std::to_string(p.Detail) + "); the rule is " +
             std::string(CharsetName(r.Charset));
    case FaultRule::TrailingBlank:
      return "white space at the end of the line; the rule is none";
    case FaultRule::TabIndent:
      return std::string("tab in the indent; the rule is ") + (r.Indent == IndentRule::Spaces ? "spaces" : "none");
    case FaultRule::SpaceIndent:
      return SpaceIndentMessage(p);
    case FaultRule::LongLine:
      return "line of " + std::to_string(p.Detail) + " characters; the rule is at most " + std::to_string(r.MaxLine);
    case FaultRule::NoFinalNewline:
      return "no line end at the end of the file; the rule is one";
    case FaultRule::FinalNewline:
      return "line end at the end of the file; the rule is none";
  }
  return {};
}

namespace {

// Walks the line from its start until the walk has what it seeks.
int WalkLine(ColumnWalk& walk, const ByteSource& source, std::span<uint8_t> buffer, int64_t end) {
  while (walk.Offset < end && walk.FoundOffset < 0) {
    size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(buffer.size()), end - walk.Offset));
    long n = source.Read(source.Context, walk.Offset, buffer.first(want));
    if (n < 0) return static_cast<int>(-n);
    if (n == 0) break;  // the file was cut while it was checked
    WalkBytes(walk, buffer.first(static_cast<size_t>(n)));
  }
  return 0;
}

// The place of the fault, its column counted.
int PlaceFault(const FaultScan& scan, FaultRule rule, const FaultPlace& place, const ByteSource& source,
               std::span<uint8_t> buffer, Fault& fault) {
  bool longLine = rule == FaultRule::LongLine;
  fault.Offset = longLine ? place.LineStart + scan.Rules.MaxLine : place.Offset;
  fault.Column = fault.Offset - place.LineStart + 1;
  if (source.Read == nullptr) return 0;
  ColumnWalk walk;
  StartWalk(walk, scan.Utf8Chars, place.LineStart, longLine ? scan.Rules.MaxLine : -1);
  // A long line is walked to its character beyond the limit, which lies
  // within the line's bytes.
  int64_t end = longLine ? scan.Offset : place.Offset;
  if (int error = WalkLine(walk, source, buffer, end)) return error;
  if (longLine && walk.FoundOffset >= 0) {
    fault.Offset = walk.FoundOffset;
    fault.Column = walk.FoundColumn;
  } else if (!longLine) {
    fault.Column = WalkColumn(walk);
  }
  return 0;
}

}  // namespace

int CollectFaults(const FaultScan& scan, const ByteSource& source, std::span<uint8_t> buffer,
                  std::vector<Fault>& faults) {
  faults.clear();
  for (size_t k = 0; k < scan.Tallies.size(); ++k) {
    const RuleTally& tally = scan.Tallies[k];
    auto rule = static_cast<FaultRule>(k);
    for (const FaultPlace& place : tally.Places) {
      Fault fault;
      fault.Rule = rule;
      fault.Line = place.Line;
      fault.Count = tally.Count;
      if (int error = PlaceFault(scan, rule, place, source, buffer, fault)) return error;
      fault.Message = FaultMessage(rule, place, scan.Rules);
      faults.push_back(std::move(fault));
    }
  }
  std::stable_sort(faults.begin(), faults.end(),
                   [](const Fault& a, const Fault& b) { return a.Offset < b.Offset; });
  return 0;
}

}  // namespace check
