// The counters of one census: what the counting engine produces and the
// reports read. Pure data; no operating system, no program settings.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

#include "engine/textkind.h"
#include "engine/utf8verdict.h"

namespace engine {

inline constexpr uint8_t LF = 10, CR = 13, SUB = 26, ESC = 27;

// The counts of one census. 64-bit throughout, so that inputs beyond 2 GiB
// and ESC combinations beyond 32767 are counted exactly.
struct CensusCounterSet {
  std::array<int64_t, 256> CharCount{};
  std::array<int64_t, 256> EscFollowerCount{};
  // The true shortest line ended by LF; stays at the largest value when
  // there is none (the report then prints no line statistics).
  int64_t MinLineLength = std::numeric_limits<int64_t>::max();
  int64_t MaxLineLength = -1;  // longest line ended by LF; -1 when none
  int64_t CrLfCount = 0;
  // With the UTF8 option: the verdict on the bytes counted; otherwise as
  // for an empty input.
  Utf8Verdict Utf8{};
  // With the KIND option: what the text is; otherwise as for an empty input.
  TextKind Kind{};

  bool operator==(const CensusCounterSet&) const = default;
};

}  // namespace engine
