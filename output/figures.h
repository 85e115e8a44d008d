// The figures that the text report, the JSON document, the byte map and the
// lines of a run over many files write alike: the program's version, the
// number formats, the byte total, the SUB stop, the mean line length's
// text, the line-end style and the words of the UTF-8 verdict. Pure.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/counters.h"
#include "output/flags.h"

namespace output {

#ifndef QUILVEN_VERSION
#error "QUILVEN_VERSION is set by the build from the CMake project version"
#endif

// The program's version, from the build's project version, and the text
// written for --version.
inline constexpr std::string_view ProgramVersion = QUILVEN_VERSION;
inline constexpr std::string_view VersionText = "QUILVEN v. " QUILVEN_VERSION;

// The non-negative quotient with exactly two decimals: its exact binary
// value cut after the second decimal and raised by one hundredth when the
// third decimal is 5 or more. So 37.125 gives 37.13, and 2.675, which a
// double holds just below, gives 2.67.
std::string FormatTwoDecimals(double quotient);

// The text with blanks before it up to width characters; never cut.
std::string RightAligned(std::string_view text, size_t width);

// The value as text of exactly width characters in the given base, with
// "0" fill, a leading minus sign, and "*" in the first digit place when it
// does not fit. A width below 0 counts as 0; a base outside 2 to 16 counts
// as 10.
std::string FormatNumber(int64_t value, int width, int base);

// The value right-aligned in a field of width characters, filled with
// blanks on the left, never cut.
std::string FormatField(int64_t value, int width);

// The sum of a table of counts; ByteTotal: every byte counted.
int64_t SumOfCounts(const std::array<int64_t, 256>& counts);
int64_t ByteTotal(const engine::CensusCounterSet& counters);

// With the SUB option the census stops right after the first SUB, so a SUB
// counted means the census ended there.
bool StoppedAtSub(const engine::CensusCounterSet& counters, const OptionFlagSet& flags);

// The UTF-8 verdict in words, as the report and the byte map both begin it:
// "pure ASCII, no byte above 127", "valid; code points: N, beyond ASCII: M"
// or "not valid; first fault at offset: N".
std::string Utf8VerdictWords(const engine::Utf8Verdict& verdict);

// The mean line length: total over lineEnds (lineEnds > 0), as a double
// quotient with two decimals.
std::string FormatMean(int64_t total, int64_t lineEnds);

// The line-end style in one word, from the line feeds, the carriage returns
// and the CR-LF pairs among them: "none" (neither), "CRLF" (pairs only),
// "LF" (lone line feeds only), "CR" (lone carriage returns only), "mixed"
// (more than one of the three kinds).
std::string_view LineEndStyle(int64_t lineFeeds, int64_t carriageReturns, int64_t crLfPairs);
std::string_view LineEndStyle(const engine::CensusCounterSet& counters);

}  // namespace output
