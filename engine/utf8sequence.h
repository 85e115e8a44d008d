// The well-formed UTF-8 byte sequences (RFC 3629; the Unicode Standard,
// table 3-7), judged at one place of a text: the one rule that the verdict,
// the JSON writer and the visible form of outside text all follow. Pure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace engine {

struct LeadRule {
  uint8_t Length;     // 0: not a lead byte; 1: ASCII
  uint8_t Low, High;  // the range of the second byte
};

constexpr LeadRule RuleOf(uint8_t b) {
  if (b < 0x80) return {1, 0, 0};
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};  // no overlong forms
  if (b == 0xED) return {3, 0x80, 0x9F};  // no surrogates
  if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
  if (b == 0xF0) return {4, 0x90, 0xBF};  // no overlong forms
  if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};  // nothing above U+10FFFF
  return {0, 0, 0};                       // 80..C1, F5..FF
}

constexpr bool IsContinuation(uint8_t b) { return b >= 0x80 && b <= 0xBF; }
constexpr bool IsLead(uint8_t b) { return RuleOf(b).Length >= 2; }

// What begins at a place of a text: a well-formed sequence of Length bytes,
// or, when WellFormed is false, a maximal ill-formed subpart of Length bytes
// (the lead and every byte after it that the table allows in its place; 1
// for a byte that begins nothing), which a decoder replaces with one U+FFFD.
struct Utf8Sequence {
  size_t Length = 0;
  bool WellFormed = false;
};

constexpr Utf8Sequence SequenceAt(std::string_view text, size_t at) {
  auto lead = static_cast<uint8_t>(text[at]);
  LeadRule rule = RuleOf(lead);
  if (rule.Length <= 1) return {1, rule.Length == 1};
  size_t taken = 1;
  while (taken < rule.Length && at + taken < text.size()) {
    auto next = static_cast<uint8_t>(text[at + taken]);
    bool allowed = taken == 1 ? next >= rule.Low && next <= rule.High : IsContinuation(next);
    if (!allowed) break;
    ++taken;
  }
  return {taken, taken == rule.Length};
}

// The length of the well-formed sequence at the front of text; 0 when none
// begins there (an empty text included).
constexpr size_t WellFormedLength(std::string_view text) {
  if (text.empty()) return 0;
  Utf8Sequence s = SequenceAt(text, 0);
  return s.WellFormed ? s.Length : 0;
}

// U+0080 to U+009F, the C1 controls, as UTF-8: C2 80 to C2 9F.
constexpr bool IsC1Control(std::string_view sequence) {
  return sequence.size() == 2 && static_cast<uint8_t>(sequence[0]) == 0xC2 &&
         static_cast<uint8_t>(sequence[1]) <= 0x9F;
}

}  // namespace engine
