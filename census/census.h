// The input reader and the character census of the input: the reader hands
// out the input a block at a time, and the census folds its bytes through
// the counting engine into CensusCounters.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "engine/counters.h"
#include "engine/places.h"

namespace census {

// Filled by RunCensus, read by the report.
extern engine::CensusCounterSet CensusCounters;

// The reader's block: a regular file is read 20480 bytes at a time.
inline constexpr size_t BlockSize = 20480;

// Opens the input (an empty name means standard input) and reads its first
// block: of a stream, what has arrived so far. Opens with the current
// FileOpenMode. A failure is fatal.
void OpenInput(const std::string& name);

// The bytes of the current block not yet handed out; when it is used up,
// the next block is read first (only then, so that nothing is waited for
// after the last byte wanted). Empty at the end of the input.
std::span<const uint8_t> UnreadBytes();
// Hands out the first count of UnreadBytes.
void TakeBytes(size_t count);

// Reads the whole input (up to the first SUB when the Sub flag is set) and
// fills CensusCounters; with the Utf8 flag their verdict on the bytes read
// too; with the Where flag the places, into places.
void RunCensus(engine::FilePlaces* places = nullptr);

// The input's path as the report's header writes it. The current directory
// is asked for here, once the input is open.
std::string InputPathText();

// The input's descriptor while it is open (standard input: 0).
int InputDescriptor();

// Closes the input (standard input stays open).
void CloseInput();

}  // namespace census
