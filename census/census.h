// The input reader and the character census.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include "census/utf8verdict.h"

namespace census {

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
  Utf8Result Utf8{};

  bool operator==(const CensusCounterSet&) const = default;
};

// Filled by RunCensus, read by the report.
extern CensusCounterSet CensusCounters;

inline constexpr size_t BlockSize = 20480;

// Opens the input (an empty name means standard input) and reads its first
// block: of a stream, what has arrived so far. Opens with the current
// FileOpenMode. A failure is fatal.
void OpenInput(const std::string& name);

// Hands out the next byte; false when the input is exhausted.
bool ReadNextChar(uint8_t& c);

// The byte the next ReadNextChar will hand out, without handing it out;
// false, with c = 0, when there is none. Both read the next block only when
// the current one is used up and a byte is asked for.
bool PeekNextChar(uint8_t& c);

// Reads the whole input (up to the first SUB when the Sub flag is set) and
// fills CensusCounters; with the Utf8 flag their verdict on the bytes read
// too.
void RunCensus();

// The same census one byte at a time through ReadNextChar and PeekNextChar:
// the meaning of the census, kept as the reference the fast one is tested
// against (with the reference verdict of the bytes it counted).
void RunReferenceCensus();

// The input's descriptor while it is open (standard input: 0).
int InputDescriptor();

// Closes the input (standard input stays open).
void CloseInput();

}  // namespace census
