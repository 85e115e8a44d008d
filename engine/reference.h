// The plain references of the counting engine: a byte loop for the block
// census and a character-at-a-time walk of table 3-7 for the UTF-8 verdict.
// Slow but plainly right; the tests, the fuzz targets and the benchmarks
// hold the fast code against them. The program does not link them.
#pragma once

#include <cstdint>
#include <span>

#include "engine/blockcount.h"
#include "engine/counters.h"
#include "engine/utf8verdict.h"

namespace engine {

// The same as CountBlock, as a plain byte loop.
void CountBlockPlain(std::span<const uint8_t> block, bool stopAtSub, CarryState& carry,
                     CensusCounterSet& counters);

// The meaning of the verdict, one character at a time straight from table
// 3-7.
Utf8Verdict JudgeReference(std::span<const uint8_t> input);

}  // namespace engine
