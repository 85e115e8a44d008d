// The report: the two header lines, the per-character table, the summary
// lines and the list of ESC combinations, written to ReportOutput.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos.h"
#include "platform/textstream.h"

namespace census {

// The value as text of exactly width characters in the given base, with
// "0" fill, a leading minus sign, and "*" in the first digit place when it
// does not fit. A width below 0 counts as 0; a base outside 2 to 16 counts
// as 10.
std::string FormatNumber(int64_t value, int width, int base);

// The value right-aligned in a field of width characters, filled with
// blanks on the left, never cut.
std::string FormatField(int64_t value, int width);

// The date as YYYY-MM-DD and the time as HH:MM. The forms without a
// DateTime take the system's current date or time.
void WriteDate(platform::TextStream& stream);
void WriteTime(platform::TextStream& stream);
void WriteDate(platform::TextStream& stream, const platform::DateTime& now);
void WriteTime(platform::TextStream& stream, const platform::DateTime& now);

// Two upper-case hexadecimal digits, to ReportOutput.
void WriteHexByte(uint8_t b);

// The two header lines: program, version, date and time; the input's path.
void WriteHeader();
// The input's path as the header writes it.
std::string InputPathText();
// Fills CharNameTable; the C1 flag decides codes 128 to 159.
void BuildCharNameTable();
// Everything after the header, from CensusCounters and OptionFlags.
void WriteReport();

// The three-character name of every byte value; built before the census.
extern std::array<std::array<char, 3>, 256> CharNameTable;
// The case partner of a character, for the TOTAL option; 0 for none.
extern const std::array<uint8_t, 256> PartnerTable;

}  // namespace census
