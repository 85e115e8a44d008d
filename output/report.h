// The text report: the two header lines, the per-character table, the
// summary lines and the list of ESC combinations, written to the stream
// given, from the counters and the options given.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/counters.h"
#include "output/flags.h"
#include "platform/dos.h"
#include "platform/textstream.h"

namespace output {

// The date as YYYY-MM-DD and the time as HH:MM. The forms without a
// DateTime take the system's current date or time.
void WriteDate(platform::TextStream& stream);
void WriteTime(platform::TextStream& stream);
void WriteDate(platform::TextStream& stream, const platform::DateTime& now);
void WriteTime(platform::TextStream& stream, const platform::DateTime& now);

// Two upper-case hexadecimal digits.
void WriteHexByte(platform::TextStream& stream, uint8_t b);

// The two header lines: program, version, date and time; the input's path.
void WriteHeader(platform::TextStream& stream, std::string_view inputPath);
// Fills CharNameTable; c1 (the C1 option) decides codes 128 to 159.
void BuildCharNameTable(bool c1);
// Everything after the header.
void WriteReport(platform::TextStream& stream, const engine::CensusCounterSet& counters,
                 const OptionFlagSet& flags);

// The three-character name of every byte value; built before the census.
extern std::array<std::array<char, 3>, 256> CharNameTable;
// The case partner of a character, for the TOTAL option; 0 for none.
extern const std::array<uint8_t, 256> PartnerTable;

}  // namespace output
