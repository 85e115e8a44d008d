// The block census: the counters of a span of bytes at a time, with the
// state that a byte-at-a-time census would carry from one span into the
// next, and the SUB stop's cut. Pure: bytes in, counts out.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

#include "engine/counters.h"

namespace engine {

// The bytes a census with the SUB stop counts of bytes: with stopAtSub,
// those up to and including the first SUB (stops then tells that one was
// there); otherwise all of them.
inline std::span<const uint8_t> UpToSubStop(std::span<const uint8_t> bytes, bool stopAtSub,
                                            bool& stops) {
  stops = false;
  if (!stopAtSub || bytes.empty()) return bytes;
  const void* sub = std::memchr(bytes.data(), SUB, bytes.size());
  if (sub == nullptr) return bytes;
  stops = true;
  return bytes.first(static_cast<size_t>(static_cast<const uint8_t*>(sub) - bytes.data()) + 1);
}

struct CarryState {
  int64_t LineLength = 0;    // length of the line being read
  bool PendingCr = false;    // the last byte counted was a CR whose follower is not yet seen
  bool PendingEsc = false;   // the last byte counted was an ESC whose follower is not yet seen
  bool Stopped = false;      // the SUB stop was reached: nothing more is counted
};

// Counts one block (a span of bytes) into counters, exactly as the byte-at-
// a-time census does for the same bytes, given what the previous blocks left
// in carry. Blocks may have any size, 0 included; the split points change
// nothing.
//
// The fast version: interleaved sub-tables for the byte counts, then masks
// of the LF, CR and ESC positions made by vector compares (AVX2 where the
// processor has it, SSE2 on any x86-64, plain code elsewhere) and walked a
// word at a time, the way chosen by how often they occur; with AVX2, text is
// counted, masked and walked in one pass a word at a time, and bytes dense
// with ESC are sorted into followers and the rest so that each is counted
// once (with AVX-512 by compressing them into two lists, with AVX2 alone by
// tagging each byte). The SUB stop cuts the block through UpToSubStop.
void CountBlock(std::span<const uint8_t> block, bool stopAtSub, CarryState& carry,
                CensusCounterSet& counters);

// The end of the input needs no step of its own: a CR or an ESC still
// pending then has no follower, and so adds nothing.

}  // namespace engine
