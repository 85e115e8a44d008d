#include "check/scan.h"

#include <bit>
#include <cstring>
#if defined(__SSE2__) && !defined(QUILVEN_PORTABLE_SCAN)
#include <emmintrin.h>
#endif

namespace check {

namespace {

bool IsTallied(const FaultScan& s, FaultRule rule) { return (s.Tallied & BitOf(rule)) != 0; }

FaultPlace PlaceAt(const FaultScan& s, int64_t offset) { return {offset, s.Line, s.LineStart}; }

RuleTally& TallyOf(FaultScan& s, FaultRule rule) { return s.Tallies[static_cast<size_t>(rule)]; }

void Record(FaultScan& s, FaultRule rule, const FaultPlace& place) {
  RuleTally& t = TallyOf(s, rule);
  ++t.Count;
  if (t.Places.size() < s.PerRule) t.Places.push_back(place);
}

void RecordIfTallied(FaultScan& s, FaultRule rule, const FaultPlace& place) {
  if (IsTallied(s, rule)) Record(s, rule, place);
}

constexpr bool IsBlank(uint8_t b) { return b == ' ' || b == '\t' || b == '\v' || b == '\f'; }

// The first byte from `at` that the scan must look at: a control character
// or a byte beyond ASCII. Sixteen bytes at a time where the processor has
// SSE2 (every x86-64), eight elsewhere, since most bytes are neither.
size_t FindSpecial(const uint8_t* p, size_t at, size_t n) {
#if defined(__SSE2__) && !defined(QUILVEN_PORTABLE_SCAN)
  const __m128i below = _mm_set1_epi8(0x20);  // compared as signed: bytes beyond ASCII too
  const __m128i delete_ = _mm_set1_epi8(0x7F);
  while (at + 16 <= n) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmplt_epi8(v, below), _mm_cmpeq_epi8(v, delete_)));
    if (mask != 0) return at + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(mask)));
    at += 16;
  }
#endif
  constexpr uint64_t Ones = 0x0101010101010101u;
  constexpr uint64_t Highs = 0x8080808080808080u;
  while (at + 8 <= n) {
    uint64_t x;
    std::memcpy(&x, p + at, 8);
    uint64_t below20 = (x - Ones * 0x20) & ~x;
    uint64_t y = x ^ (Ones * 0x7F);
    uint64_t del = (y - Ones) & ~y;
    uint64_t mask = (below20 | del | x) & Highs;
    if (mask != 0) {
      // The lowest byte marked is a true one (a borrow only marks bytes
      // above it), and in memory order it comes first on this byte order.
      if constexpr (std::endian::native == std::endian::little) return at + std::countr_zero(mask) / 8;
      break;
    }
    at += 8;
  }
  while (at < n && p[at] >= 0x20 && p[at] < 0x7F) ++at;
  return at;
}

void OnIllFormed(FaultScan& s) {
  ++s.IllFormed;
  if (!IsTallied(s, FaultRule::Utf8)) return;
  FaultPlace place = s.SeqPlace;
  place.Detail = s.Seq.Taken;
  for (int k = 0; k < s.Seq.Taken; ++k) place.Bytes |= uint32_t{s.Seq.Bytes[k]} << (8 * k);
  Record(s, FaultRule::Utf8, place);
}

void OnChar(FaultScan& s, const Utf8Result& r) {
  if (r.Length < 2) return;
  bool bom = r.Code == 0xFEFF && s.SeqPlace.Offset == 0;
  if (s.Utf8Chars) s.LineExtra += r.Length - 1 + (bom ? 1 : 0);
  if (bom) return;
  if (s.MultiByte++ == 0) s.FirstMultiByte = s.SeqPlace;
}

// Blanks, tabs, VT and FF just before a line end at `i`, reaching back into
// the pieces before where the run began there.
void CheckTrailing(FaultScan& s, const uint8_t* p, size_t i) {
  if (!IsTallied(s, FaultRule::TrailingBlank)) return;
  size_t k = i;
  while (k > 0 && IsBlank(p[k - 1])) --k;
  int64_t start = -1;
  if (k == 0 && s.TailRunStart >= 0) {
    start = s.TailRunStart;
  } else if (k < i) {
    start = s.Offset + static_cast<int64_t>(k);
  }
  if (start >= 0) Record(s, FaultRule::TrailingBlank, PlaceAt(s, start));
}

void ResolveCr(FaultScan& s, int64_t at, bool crlf) {
  FaultPlace place = PlaceAt(s, at);
  Record(s, crlf ? FaultRule::CrLf : FaultRule::LoneCr, place);
  s.LastLineEnd = place;
}

void CheckLineLength(FaultScan& s, int64_t end) {
  if (s.Rules.MaxLine <= 0 || !IsTallied(s, FaultRule::LongLine)) return;
  int64_t chars = end - s.LineStart - s.LineExtra;
  if (chars <= s.Rules.MaxLine) return;
  FaultPlace place = PlaceAt(s, s.LineStart);
  place.Detail = chars;
  Record(s, FaultRule::LongLine, place);
}

void SpaceFault(FaultScan& s, int64_t at, SpaceIndentVariant variant) {
  if (s.SpaceFaulted) return;
  s.SpaceFaulted = true;
  FaultPlace place = PlaceAt(s, at);
  place.Variant = variant;
  place.Detail = s.TabWidth;
  Record(s, FaultRule::SpaceIndent, place);
}

// The leading white space of a line, from `i`; returns where it ends.
size_t ScanIndent(FaultScan& s, const uint8_t* p, size_t i, size_t n) {
  bool tabs = s.Rules.Indent == IndentRule::Tabs;
  bool noTabs = IsTallied(s, FaultRule::TabIndent);
  bool noLeadingBlank = (s.Rules.Forbidden & BitOf(FaultRule::SpaceIndent)) != 0;
  while (i < n && s.InIndent) {
    uint8_t b = p[i];
    int64_t at = s.Offset + static_cast<int64_t>(i);
    if (b == ' ') {
      if (s.BlankRun++ == 0) s.BlankRunStart = at;
      if (noLeadingBlank && at == s.LineStart) SpaceFault(s, at, BlankAtStart);
      if (tabs && s.BlankRun == s.TabWidth) SpaceFault(s, s.BlankRunStart, RunOfBlanks);
    } else if (b == '\t') {
      if (noTabs && !s.TabFaulted) {
        s.TabFaulted = true;
        Record(s, FaultRule::TabIndent, PlaceAt(s, at));
      }
      if (tabs && s.BlankRun > 0) SpaceFault(s, s.BlankRunStart, BlankBeforeTab);
      s.BlankRun = 0;
    } else {
      s.InIndent = false;
      break;
    }
    ++i;
  }
  return i;
}

size_t OnLf(FaultScan& s, const uint8_t* p, size_t i, size_t n) {
  int64_t at = s.Offset + static_cast<int64_t>(i);
  bool afterCr = i > 0 ? p[i - 1] == '\r' : (at > 0 && s.LastByte == '\r');
  if (!afterCr) {
    CheckTrailing(s, p, i);
    FaultPlace place = PlaceAt(s, at);
    Record(s, FaultRule::LoneLf, place);
    s.LastLineEnd = place;
  }
  CheckLineLength(s, at);
  ++s.Line;
  s.LineStart = at + 1;
  s.LineExtra = 0;
  s.InIndent = true;
  s.TabFaulted = s.SpaceFaulted = false;
  s.BlankRun = 0;
  return s.IndentWatched ? ScanIndent(s, p, i + 1, n) : i + 1;
}

void OnCr(FaultScan& s, const uint8_t* p, size_t i, size_t n) {
  CheckTrailing(s, p, i);
  ++s.LineExtra;  // no character of the line
  if (i + 1 < n) {
    ResolveCr(s, s.Offset + static_cast<int64_t>(i), p[i + 1] == '\n');
  } else {
    s.PendingCr = true;
  }
}

// A byte the quick search stopped at, or any byte inside a UTF-8 sequence;
// returns the index of the next byte to look at.
size_t HandleByte(FaultScan& s, const uint8_t* p, size_t i, size_t n) {
  uint8_t b = p[i];
  int64_t at = s.Offset + static_cast<int64_t>(i);
  if (b >= 0x80 && IsTallied(s, FaultRule::High)) {
    FaultPlace place = PlaceAt(s, at);
    place.Detail = b;
    Record(s, FaultRule::High, place);
  }
  if (s.Seq.Need > 0) {
    Utf8Result r = FeedUtf8(s.Seq, b);
    if (r.Step == Utf8Step::Pending) return i + 1;
    if (r.Step == Utf8Step::Char) {
      OnChar(s, r);
      return i + 1;
    }
    OnIllFormed(s);  // the sequence ended before this byte, taken anew below
  }
  if (b >= 0x80) {
    s.SeqPlace = PlaceAt(s, at);
    if (FeedUtf8(s.Seq, b).Step == Utf8Step::IllFormed) OnIllFormed(s);
    return i + 1;
  }
  if (b >= 0x20 && b < 0x7F) return i + 1;
  switch (b) {
    case '\n':
      return OnLf(s, p, i, n);
    case '\r':
      OnCr(s, p, i, n);
      return i + 1;
    case '\t':
    case '\f':
      return i + 1;
    case 0x00:
      if (IsTallied(s, FaultRule::Nul)) {
        Record(s, FaultRule::Nul, PlaceAt(s, at));
      } else {
        s.Binary = true;
      }
      return i + 1;
    case 0x1A:
      RecordIfTallied(s, FaultRule::Sub, PlaceAt(s, at));
      return i + 1;
    case 0x1B:
      RecordIfTallied(s, FaultRule::Esc, PlaceAt(s, at));
      return i + 1;
    default:
      if (IsTallied(s, FaultRule::Control)) {
        FaultPlace place = PlaceAt(s, at);
        place.Detail = b;
        Record(s, FaultRule::Control, place);
      }
      return i + 1;
  }
}

void TakeHead(FaultScan& s, std::span<const uint8_t> bytes) {
  for (size_t k = 0; s.HeadLength < 3 && k < bytes.size(); ++k) s.Head[s.HeadLength++] = bytes[k];
}

void UpdateTailRun(FaultScan& s, const uint8_t* p, size_t n) {
  if (!IsTallied(s, FaultRule::TrailingBlank)) return;
  size_t k = n;
  while (k > 0 && IsBlank(p[k - 1])) --k;
  if (k == 0) {
    if (s.TailRunStart < 0) s.TailRunStart = s.Offset;
  } else {
    s.TailRunStart = k < n ? s.Offset + static_cast<int64_t>(k) : -1;
  }
}

RuleBits CharsetRules(CharsetRule c) {
  switch (c) {
    case CharsetRule::WellFormedUtf8:
    case CharsetRule::Utf8:
    case CharsetRule::Utf8Bom:
      return BitOf(FaultRule::Utf8);
    default:
      return 0;
  }
}

constexpr RuleBits LineEndBits =
    BitOf(FaultRule::LoneCr) | BitOf(FaultRule::LoneLf) | BitOf(FaultRule::CrLf);

// Line ends are gathered whatever the rule: the one-style rule knows the
// file's own style only at its end.
RuleBits TalliedRules(const RuleSet& r) {
  RuleBits bits = r.Forbidden | LineEndBits | CharsetRules(r.Charset);
  if (r.Controls == ControlsRule::Forbidden) {
    bits |= BitOf(FaultRule::Control) | BitOf(FaultRule::Esc) | BitOf(FaultRule::Sub);
  }
  if (r.Trailing == TrailingRule::Forbidden) bits |= BitOf(FaultRule::TrailingBlank);
  if (r.Indent == IndentRule::Spaces) bits |= BitOf(FaultRule::TabIndent);
  if (r.Indent == IndentRule::Tabs) bits |= BitOf(FaultRule::SpaceIndent);
  if (r.MaxLine > 0) bits |= BitOf(FaultRule::LongLine);
  return bits;
}

// The line-end style the file holds most of; of two as many, the first.
FaultRule MainStyle(const FaultScan& s) {
  FaultRule best = FaultRule::LoneLf;
  int64_t bestCount = -1, bestFirst = 0;
  for (FaultRule style : {FaultRule::LoneLf, FaultRule::CrLf, FaultRule::LoneCr}) {
    const RuleTally& t = s.Tallies[static_cast<size_t>(style)];
    if (t.Count == 0) continue;
    int64_t first = t.Places.front().Offset;
    if (t.Count > bestCount || (t.Count == bestCount && first < bestFirst)) {
      best = style;
      bestCount = t.Count;
      bestFirst = first;
    }
  }
  return best;
}

// Which line ends are faults, now that the file's own style is known; the
// others are forgotten. Variant 0: the rule's style; 1: one style a file
// (Detail: the file's own); 2: a style forbidden by itself.
void SettleLineEnds(FaultScan& s) {
  RuleBits byStyle = 0;
  uint8_t variant = 0;
  switch (s.Rules.LineEnd) {
    case LineEndRule::Lf:
      byStyle = BitOf(FaultRule::CrLf) | BitOf(FaultRule::LoneCr);
      break;
    case LineEndRule::CrLf:
      byStyle = BitOf(FaultRule::LoneLf) | BitOf(FaultRule::LoneCr);
      break;
    case LineEndRule::Cr:
      byStyle = BitOf(FaultRule::LoneLf) | BitOf(FaultRule::CrLf);
      break;
    case LineEndRule::OneStyle:
      byStyle = LineEndBits & ~BitOf(MainStyle(s));
      variant = 1;
      break;
    default:
      break;
  }
  FaultRule main = MainStyle(s);
  for (FaultRule style : {FaultRule::LoneLf, FaultRule::CrLf, FaultRule::LoneCr}) {
    RuleTally& t = TallyOf(s, style);
    bool byRule = (byStyle & BitOf(style)) != 0;
    if (!byRule && (s.Rules.Forbidden & BitOf(style)) == 0) {
      t = RuleTally{};
      continue;
    }
    for (FaultPlace& place : t.Places) {
      place.Variant = byRule ? variant : 2;
      place.Detail = static_cast<int64_t>(main);
    }
  }
}

bool HeadIs(const FaultScan& s, std::initializer_list<uint8_t> bytes) {
  if (s.HeadLength < static_cast<int>(bytes.size())) return false;
  return std::memcmp(s.Head, bytes.begin(), bytes.size()) == 0;
}

// Variants of bom: 0 the rule is UTF-8 without one; 1 the rule is Latin-1;
// 2 forbidden by itself; 3 and 4 the other UTF-16 order.
void SettleByteOrderMark(FaultScan& s) {
  const RuleSet& r = s.Rules;
  FaultPlace start{0, 1, 0};
  if (s.Utf16) {
    bool other = r.Charset == CharsetRule::Utf16Le ? HeadIs(s, {0xFE, 0xFF}) : HeadIs(s, {0xFF, 0xFE});
    if (other) {
      start.Variant = r.Charset == CharsetRule::Utf16Le ? 3 : 4;
      Record(s, FaultRule::Bom, start);
    }
    return;
  }
  bool bom = HeadIs(s, {0xEF, 0xBB, 0xBF});
  if (r.Charset == CharsetRule::Utf8Bom) {
    if (!bom && s.Offset > 0) Record(s, FaultRule::MissingBom, start);
    return;
  }
  if (!bom) return;
  if (r.Charset == CharsetRule::Utf8) {
    start.Variant = 0;
  } else if (r.Charset == CharsetRule::Latin1) {
    start.Variant = 1;
  } else if ((r.Forbidden & BitOf(FaultRule::Bom)) != 0) {
    start.Variant = 2;
  } else {
    return;
  }
  Record(s, FaultRule::Bom, start);
}

void SettleFinalNewline(FaultScan& s) {
  if (s.Offset == 0) return;  // the empty file keeps both rules
  bool ends = s.LastByte == '\n' || s.LastByte == '\r';
  if (s.Rules.FinalNewline == FinalNewlineRule::Required && !ends) {
    Record(s, FaultRule::NoFinalNewline, PlaceAt(s, s.Offset));
  }
  if (s.Rules.FinalNewline == FinalNewlineRule::Forbidden && ends) {
    Record(s, FaultRule::FinalNewline, s.LastLineEnd);
  }
}

}  // namespace

void StartScan(FaultScan& scan, const RuleSet& rules, size_t perRule) {
  scan = FaultScan{};
  scan.Rules = rules;
  scan.PerRule = perRule;
  scan.Utf16 = rules.Charset == CharsetRule::Utf16Le || rules.Charset == CharsetRule::Utf16Be;
  scan.Tallied = scan.Utf16 ? 0 : TalliedRules(rules);
  scan.Utf8Chars = CountsUtf8(rules);
  scan.TabWidth = EffectiveTabWidth(rules);
  scan.IndentWatched = !scan.Utf16 && (rules.Indent == IndentRule::Tabs || rules.Indent == IndentRule::Spaces ||
                                       (rules.Forbidden & (BitOf(FaultRule::TabIndent) |
                                                           BitOf(FaultRule::SpaceIndent))) != 0);
}

void FeedScan(FaultScan& s, std::span<const uint8_t> bytes) {
  if (s.Binary || bytes.empty()) return;
  TakeHead(s, bytes);
  const uint8_t* p = bytes.data();
  size_t n = bytes.size();
  if (!s.Utf16) {
    if (s.PendingCr) {
      s.PendingCr = false;
      ResolveCr(s, s.Offset - 1, p[0] == '\n');
    }
    size_t i = 0;
    if (s.IndentWatched && s.InIndent) i = ScanIndent(s, p, 0, n);
    while (i < n) {
      if (s.Seq.Need == 0) {
        i = FindSpecial(p, i, n);
        if (i == n) break;
      }
      i = HandleByte(s, p, i, n);
      if (s.Binary) return;
    }
    UpdateTailRun(s, p, n);
  }
  s.LastByte = p[n - 1];
  s.Offset += static_cast<int64_t>(n);
}

void FinishScan(FaultScan& s) {
  if (s.Finished || s.Binary) return;
  s.Finished = true;
  if (s.Utf16) {
    if (s.Offset % 2 != 0) {
      FaultPlace place{s.Offset - 1, 1, 0};
      place.Detail = s.Offset;
      Record(s, FaultRule::OddLength, place);
    }
    SettleByteOrderMark(s);
    return;
  }
  if (EndUtf8(s.Seq)) OnIllFormed(s);
  if (s.PendingCr) {
    s.PendingCr = false;
    ResolveCr(s, s.Offset - 1, false);
  }
  if (IsTallied(s, FaultRule::TrailingBlank) && s.TailRunStart >= 0) {
    Record(s, FaultRule::TrailingBlank, PlaceAt(s, s.TailRunStart));
  }
  if (s.Offset > s.LineStart) CheckLineLength(s, s.Offset);
  SettleFinalNewline(s);
  SettleByteOrderMark(s);
  if (s.Rules.Charset == CharsetRule::Latin1 && s.IllFormed == 0 && s.MultiByte > 0) {
    FaultPlace place = s.FirstMultiByte;
    place.Detail = s.MultiByte;
    Record(s, FaultRule::Utf8InLatin1, place);
  }
  SettleLineEnds(s);
}

bool HasFaults(const FaultScan& s) {
  for (const RuleTally& t : s.Tallies) {
    if (t.Count > 0) return true;
  }
  return false;
}

}  // namespace check
