// The report: the two header lines, the per-character table, the summary
// lines and the list of ESC combinations, written to ReportOutput.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/textstream.h"

namespace census {

// The value as text of exactly width characters in the given base, with
// "0" fill, a leading minus sign, and "*" in the first digit place when it
// does not fit.
std::string FormatNumber(int64_t value, int width, int base);

void WriteDate(platform::TextStream& stream);
void WriteTime(platform::TextStream& stream);
void WriteHexByte(uint8_t b);

// The absolute form of a name as typed: made absolute from the current
// directory, "." and ".." resolved, case kept. An empty name gives the
// current directory followed by "/".
std::string ExpandPath(const std::string& name, const std::string& currentDirectory);

void WriteHeader();
void BuildCharNameTable();
void WriteReport();

// The three-character name of every byte value; built before the census.
extern std::array<std::array<char, 3>, 256> CharNameTable;
// The case partner of a character, for the TOTAL option; 0 for none.
extern const std::array<uint8_t, 256> PartnerTable;

}  // namespace census
