// UTF-8 decoded a byte at a time, so that a sequence may be split across
// any two reads: the same table of well-formed sequences as everywhere
// else, and the same maximal ill-formed subparts. Pure.
#pragma once

#include <cstdint>

#include "engine/utf8sequence.h"

namespace check {

struct Utf8Stream {
  uint8_t Need = 0;   // bytes still to come of the sequence begun
  uint8_t Taken = 0;  // bytes of it so far
  uint8_t Length = 0;
  uint8_t Low = 0, High = 0;  // the range of its second byte
  uint32_t Code = 0;
  uint8_t Bytes[4] = {};
};

enum class Utf8Step : uint8_t {
  Pending,    // inside a sequence
  Char,       // a character ended with this byte (Code, Length)
  IllFormed,  // an ill-formed subpart (Bytes, Taken) ended with this byte
  // An ill-formed subpart (Bytes, Taken) ended before this byte, which
  // must be fed again as the first of what follows.
  IllFormedBefore,
};

struct Utf8Result {
  Utf8Step Step;
  uint32_t Code = 0;
  uint8_t Length = 0;  // of the character or the subpart
};

inline Utf8Result FeedUtf8(Utf8Stream& s, uint8_t b) {
  if (s.Need == 0) {
    if (b < 0x80) return {Utf8Step::Char, b, 1};
    engine::LeadRule rule = engine::RuleOf(b);
    s.Bytes[0] = b;
    s.Taken = 1;
    if (rule.Length == 0) return {Utf8Step::IllFormed, 0, 1};
    static constexpr uint8_t LeadMask[5] = {0, 0, 0x1F, 0x0F, 0x07};
    s.Length = rule.Length;
    s.Need = static_cast<uint8_t>(rule.Length - 1);
    s.Low = rule.Low;
    s.High = rule.High;
    s.Code = b & LeadMask[rule.Length];
    return {Utf8Step::Pending};
  }
  bool allowed = s.Taken == 1 ? b >= s.Low && b <= s.High : engine::IsContinuation(b);
  if (!allowed) {
    s.Need = 0;
    return {Utf8Step::IllFormedBefore, 0, s.Taken};
  }
  s.Bytes[s.Taken++] = b;
  s.Code = (s.Code << 6) | (b & 0x3Fu);
  if (--s.Need > 0) return {Utf8Step::Pending};
  return {Utf8Step::Char, s.Code, s.Length};
}

// The end of the input: a sequence begun and not ended is an ill-formed
// subpart (Bytes, Taken); false when none was begun.
inline bool EndUtf8(Utf8Stream& s) {
  if (s.Need == 0) return false;
  s.Need = 0;
  return true;
}

}  // namespace check
