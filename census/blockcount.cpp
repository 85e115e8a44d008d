#include "census/blockcount.h"

namespace census {

// A plain byte loop over the block; the meaning that faster versions keep.
void CountBlock(std::span<const uint8_t> block, bool stopAtSub, CarryState& carry,
                CensusCounterSet& counters) {
  size_t i = 0;
  if (carry.Stopped) return;
  if (!block.empty()) {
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

void FinishCount(CarryState& carry, CensusCounterSet&) {
  carry.PendingCr = carry.PendingEsc = false;
}

}  // namespace census
