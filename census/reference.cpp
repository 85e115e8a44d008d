// The byte-at-a-time census; what it is for is in reference.h.
#include "census/reference.h"

#include <span>
#include <vector>

#include "census/census.h"
#include "census/driver.h"
#include "engine/reference.h"

namespace census {

bool ReadNextChar(uint8_t& c) {
  std::span<const uint8_t> unread = UnreadBytes();
  if (unread.empty()) {
    c = 0;
    return false;
  }
  c = unread[0];
  TakeBytes(1);
  return true;
}

bool PeekNextChar(uint8_t& c) {
  std::span<const uint8_t> unread = UnreadBytes();
  c = unread.empty() ? 0 : unread[0];
  return !unread.empty();
}

namespace {

// The bytes the reference census has counted, kept for the reference
// verdict when the Utf8 flag asks for one.
std::vector<uint8_t> ReferenceCounted;

bool ReadCountedChar(uint8_t& c) {
  if (!ReadNextChar(c)) return false;
  if (OptionFlags.Utf8) ReferenceCounted.push_back(c);
  return true;
}

void CountByteAtATime() {
  engine::CensusCounterSet& k = CensusCounters;
  int64_t lineLength = 0;
  uint8_t c = 0;
  uint8_t n = 0;
  while (ReadCountedChar(c)) {
    k.CharCount[c]++;
    switch (c) {
      case engine::CR:
        if (PeekNextChar(n) && n == engine::LF) k.CrLfCount++;
        lineLength++;
        break;
      case engine::LF:
        if (lineLength < k.MinLineLength) k.MinLineLength = lineLength;
        if (lineLength > k.MaxLineLength) k.MaxLineLength = lineLength;
        lineLength = 0;
        break;
      case engine::ESC:
        if (PeekNextChar(n)) {
          k.EscFollowerCount[n]++;
          if (n == engine::ESC) {  // the second ESC of a pair is taken with the first
            ReadCountedChar(n);
            k.CharCount[engine::ESC]++;
            lineLength++;
          }
        }
        lineLength++;
        break;
      case engine::SUB:
        lineLength++;
        if (OptionFlags.Sub) return;
        break;
      default:
        lineLength++;
        break;
    }
  }
}

}  // namespace

void RunReferenceCensus() {
  CensusCounters = engine::CensusCounterSet{};
  ReferenceCounted.clear();
  CountByteAtATime();
  if (OptionFlags.Utf8) CensusCounters.Utf8 = engine::JudgeReference(ReferenceCounted);
  ReferenceCounted = std::vector<uint8_t>();
}

}  // namespace census
