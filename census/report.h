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

// The non-negative quotient with exactly two decimals: its exact binary
// value cut after the second decimal and raised by one hundredth when the
// third decimal is 5 or more. So 37.125 gives 37.13, and 2.675, which a
// double holds just below, gives 2.67.
std::string FormatTwoDecimals(double quotient);

// The mean line length of the report: total over lineEnds (lineEnds > 0),
// as a double quotient with two decimals.
std::string FormatMean(int64_t total, int64_t lineEnds);

// The date as YYYY-MM-DD and the time as HH:MM. The forms without a
// DateTime take the system's current date or time.
void WriteDate(platform::TextStream& stream);
void WriteTime(platform::TextStream& stream);
void WriteDate(platform::TextStream& stream, const platform::DateTime& now);
void WriteTime(platform::TextStream& stream, const platform::DateTime& now);

// Two upper-case hexadecimal digits, to ReportOutput.
void WriteHexByte(uint8_t b);

// Gives the text of a symbolic link, or empty when the path is none.
using LinkReader = std::string (*)(const std::string& path);

// The absolute form of a name as typed: made absolute from the current
// directory, "." and ".." resolved, case kept. An empty name gives the
// current directory followed by "/" ("/" alone at the root). With a link
// reader, a ".." that follows a symbolic link leaves the directory the link
// leads to, as the system's own lookup does; all else stays as typed.
std::string ExpandPath(const std::string& name, const std::string& currentDirectory,
                       LinkReader readLink = nullptr);

// The two header lines: program, version, date and time; the input's path.
void WriteHeader();
// The program's version and the input's path as the header writes them.
std::string_view ProgramVersionText();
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
