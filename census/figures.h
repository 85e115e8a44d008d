// The figures that the text report, the JSON document and the lines of a
// run over many files write alike: the program's version, the mean line
// length's text and the line-end style. Pure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/counters.h"

namespace census {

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

// The mean line length: total over lineEnds (lineEnds > 0), as a double
// quotient with two decimals.
std::string FormatMean(int64_t total, int64_t lineEnds);

// The line-end style in one word, from the line feeds, the carriage returns
// and the CR-LF pairs among them: "none" (neither), "CRLF" (pairs only),
// "LF" (lone line feeds only), "CR" (lone carriage returns only), "mixed"
// (more than one of the three kinds).
std::string_view LineEndStyle(int64_t lineFeeds, int64_t carriageReturns, int64_t crLfPairs);
std::string_view LineEndStyle(const engine::CensusCounterSet& counters);

}  // namespace census
