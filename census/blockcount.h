// The census of a whole block at a time, with the state that the byte-at-a-
// time census would carry from one block into the next.
#pragma once

#include <cstdint>
#include <span>

#include "census/census.h"

namespace census {

struct CarryState {
  int64_t LineLength = 0;    // length of the line being read
  bool PendingCr = false;    // the last byte counted was a CR whose follower is not yet seen
  bool PendingEsc = false;   // the last byte counted was an ESC whose follower is not yet seen
  bool Stopped = false;      // the SUB stop was reached: nothing more is counted
};

// Counts one block into counters, exactly as the byte-at-a-time census does
// for the same bytes, given what the previous blocks left in carry. Blocks
// may have any size, 0 included; the split points change nothing.
//
// The fast version: interleaved sub-tables for the byte counts, then masks
// of the LF, CR and ESC positions made by vector compares (AVX2 where the
// processor has it, SSE2 on any x86-64, plain code elsewhere) and walked a
// word at a time, the way chosen by how often they occur; with AVX2, text is
// counted, masked and walked in one pass a word at a time. memchr finds the
// SUB of the stop.
void CountBlock(std::span<const uint8_t> block, bool stopAtSub, CarryState& carry,
                CensusCounterSet& counters);

// The same as a plain byte loop: slow, but plainly right; the fast version
// is tested against it.
void CountBlockPlain(std::span<const uint8_t> block, bool stopAtSub, CarryState& carry,
                     CensusCounterSet& counters);

// The end of the input needs no step of its own: a CR or an ESC still
// pending then has no follower, and so adds nothing.

}  // namespace census
