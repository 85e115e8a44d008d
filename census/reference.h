// The census one byte at a time through the reader's ReadNextChar and
// PeekNextChar: the meaning of the census, kept as the reference that the
// fast one is tested against. Linked by the tests and the fuzz targets, not
// by the program.
#pragma once

#include <cstdint>

namespace census {

// Hands out the next byte; false when the input is exhausted.
bool ReadNextChar(uint8_t& c);

// The byte the next ReadNextChar will hand out, without handing it out;
// false, with c = 0, when there is none. Both read the next block only when
// the current one is used up and a byte is asked for.
bool PeekNextChar(uint8_t& c);

// The census of the open input through ReadNextChar and PeekNextChar into
// CensusCounters, with the reference verdict of the bytes it counted when
// the Utf8 flag is set.
void RunReferenceCensus();

}  // namespace census
