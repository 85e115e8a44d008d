// The references of the counting engine; what each means is in reference.h.
#include "engine/reference.h"

#include <string_view>

#include "engine/utf8sequence.h"

namespace engine {

// A plain byte loop over the block; the meaning that the fast version keeps.
void CountBlockPlain(std::span<const uint8_t> block, bool stopAtSub, CarryState& carry,
                     CensusCounterSet& counters) {
  size_t i = 0;
  if (carry.Stopped) return;
  if (!block.empty()) {
    // A CR or ESC that ended the previous block meets its partner in this block's first byte. An
    // empty block settles nothing, so both flags wait for the next byte.
    if (carry.PendingCr && block[0] == LF) counters.CrLfCount++;
    if (carry.PendingEsc) {
      counters.EscFollowerCount[block[0]]++;
      if (block[0] == ESC) {  // the second ESC of a pair is taken with the first
        counters.CharCount[ESC]++;
        carry.LineLength++;
        i = 1;
      }
    }
    carry.PendingCr = carry.PendingEsc = false;
  }
  for (; i < block.size(); ++i) {
    uint8_t c = block[i];
    counters.CharCount[c]++;
    switch (c) {
      case CR:
        // The LF is only looked at, not consumed: its own turn in the loop must still count it and
        // close the line. The CR is part of the length, so "ab" CR LF is a line of 3.
        if (i + 1 < block.size()) {
          if (block[i + 1] == LF) counters.CrLfCount++;
        } else {
          carry.PendingCr = true;
        }
        carry.LineLength++;
        break;
      case LF:
        if (carry.LineLength < counters.MinLineLength) counters.MinLineLength = carry.LineLength;
        if (carry.LineLength > counters.MaxLineLength) counters.MaxLineLength = carry.LineLength;
        carry.LineLength = 0;
        break;
      case ESC:
        carry.LineLength++;
        if (i + 1 < block.size()) {
          uint8_t n = block[i + 1];
          // Any follower but ESC is left to the loop, so ESC LF still ends the line. In ESC ESC A
          // the pair is consumed whole and A is nobody's follower.
          counters.EscFollowerCount[n]++;
          if (n == ESC) {
            counters.CharCount[ESC]++;
            carry.LineLength++;
            ++i;
          }
        } else {
          carry.PendingEsc = true;
        }
        break;
      case SUB:
        carry.LineLength++;
        if (stopAtSub) {
          // The SUB is already in CharCount and the line length; the flag makes later calls return
          // at once.
          carry.Stopped = true;
          return;
        }
        break;
      default:
        carry.LineLength++;
        break;
    }
  }
}

Utf8Verdict JudgeReference(std::span<const uint8_t> input) {
  Utf8Verdict r;
  bool high = false;
  std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
  size_t n = input.size();
  for (size_t i = 0; i < n;) {
    uint8_t b = input[i];
    if (b >= 0x80) high = true;
    Utf8Sequence sequence = SequenceAt(text, i);
    if (sequence.WellFormed) {
      r.CodePoints++;
      if (b >= 0x80) r.BeyondAscii++;
    } else {
      if (r.FirstFault < 0) r.FirstFault = static_cast<int64_t>(i);
      // One fault for each ill-formed subpart: E2 82 41 is a fault of two bytes, then a good A.
      r.Faults++;
    }
    i += sequence.Length;
  }
  // Looking at first bytes is enough, as a sequence that starts below 0x80 is one well-formed
  // byte. Empty input ends here too.
  if (!high) return {Utf8Kind::PureAscii, static_cast<int64_t>(n), 0, false, -1, 0};
  if (r.Faults > 0) {
    r.Kind = Utf8Kind::Invalid;
    // Counts gathered around faults are dropped; only the faults are reported.
    r.CodePoints = r.BeyondAscii = 0;
    return r;
  }
  r.Kind = Utf8Kind::Valid;
  r.ByteOrderMark = n >= 3 && input[0] == 0xEF && input[1] == 0xBB && input[2] == 0xBF;
  return r;
}

}  // namespace engine
