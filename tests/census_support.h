// Helpers shared by the census and report tests: a scratch directory, a
// file written from a byte string, and a census and report taken through the
// program's own module functions.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "census/driver.h"
#include "tests/scratch_dir.h"

namespace censustest {

using testing_support::ScratchDir;

void WriteFileBytes(const std::string& path, const std::string& bytes);

// Opens the named file as the input, runs the production census, closes.
void CensusOfFile(const std::string& path);
// The same through the byte-at-a-time reference census.
void ReferenceCensusOfFile(const std::string& path);

// Everything WriteReport writes for these bytes and flags: census of the
// bytes, names table, report body.
std::string ReportBodyFor(const std::string& bytes, const census::OptionFlagSet& flags);

// The report body for CensusCounters as they stand.
std::string ReportBodyOfCounters(const census::OptionFlagSet& flags);

// Runs text through WriteHeader, or a function that writes to ReportOutput,
// and returns what reached the stream.
std::string CaptureReportOutput(void (*write)());

// True when text has the form, where each "#" in the form stands for one
// decimal digit and every other character for itself.
bool MatchesForm(const std::string& text, const std::string& form);

// The lines given, each ended by CR LF, as the report writes them.
std::string Lines(std::initializer_list<const char*> lines);

// The worked example: A, a, CR, LF, ESC, E, CR, LF.
inline const std::string WorkedExampleInput = "Aa\r\n\x1b" "E\r\n";
// Its report body with the ESC list, without and with TOTAL.
extern const std::string WorkedExampleBody;
extern const std::string WorkedExampleBodyWithTotal;

// The form of the report's first header line, without its line end.
inline const std::string HeaderLineForm = " QUILVEN   v. " QUILVEN_VERSION "          At: ####-##-##  ##:##";

}  // namespace censustest
