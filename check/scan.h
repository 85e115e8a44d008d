// The scan of one file against its rules: the file's bytes fed in pieces
// of any size, every fault of each rule counted and the first K of each
// kept with its place. Pure: the bytes come from the caller, and the
// columns of the places are found afterwards from the file (column.h).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "check/fault.h"
#include "check/rules.h"
#include "check/utf8stream.h"

namespace check {

struct FaultPlace {
  int64_t Offset = 0;
  int64_t Line = 1;
  int64_t LineStart = 0;  // the offset of the first byte of its line
  int64_t Detail = 0;     // what the message says: a byte, a length, a count
  uint32_t Bytes = 0;     // an ill-formed sequence's bytes, first in the low byte
  uint8_t Variant = 0;    // which of the rule's messages
};

struct RuleTally {
  int64_t Count = 0;
  std::vector<FaultPlace> Places;  // the first PerRule
};

// The messages a rule may have, where it has more than one.
enum SpaceIndentVariant : uint8_t { BlankBeforeTab, RunOfBlanks, BlankAtStart };

struct FaultScan {
  RuleSet Rules;
  size_t PerRule = 1;
  RuleBits Tallied = 0;  // the rules whose faults are gathered as they come
  bool Utf8Chars = true;
  bool IndentWatched = false;
  bool Utf16 = false;
  int64_t TabWidth = 8;

  std::array<RuleTally, FaultRuleCount> Tallies;
  bool Binary = false;  // a NUL where no rule asks for text: the rest is not wanted

  int64_t Offset = 0;  // of the next byte fed
  int64_t Line = 1;
  int64_t LineStart = 0;
  int64_t LineExtra = 0;  // bytes of the line that are no characters
  uint8_t LastByte = 0;
  bool PendingCr = false;  // a CR ended the last piece
  int64_t TailRunStart = -1;  // white space that ended the last piece, or -1

  // The leading white space of the line, while it lasts.
  bool InIndent = true;
  bool TabFaulted = false, SpaceFaulted = false;
  int64_t BlankRun = 0, BlankRunStart = 0;

  Utf8Stream Seq;
  FaultPlace SeqPlace;
  int64_t IllFormed = 0;
  int64_t MultiByte = 0;  // well-formed characters beyond ASCII
  FaultPlace FirstMultiByte;

  uint8_t Head[3] = {};
  int HeadLength = 0;
  FaultPlace LastLineEnd;
  bool Finished = false;
};

void StartScan(FaultScan& scan, const RuleSet& rules, size_t perRule);
void FeedScan(FaultScan& scan, std::span<const uint8_t> bytes);
// The end of the file: the rules of its end, and which line-end style the
// one-style rule takes as the file's own.
void FinishScan(FaultScan& scan);

// Whether the scan found any fault (after FinishScan).
bool HasFaults(const FaultScan& scan);

}  // namespace check
