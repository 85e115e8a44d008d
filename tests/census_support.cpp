/*
 * Runs the program's own census and report functions on test data and hands the report back as a
 * string. Bytes go into a scratch file, the census fills CensusCounters from it, and the report
 * writes those counters to ReportOutput, bound meanwhile to another scratch file. Flags, counters
 * and stream are globals of the program, so a report body shows whatever census ran last, and
 * flags set here stay set afterwards.
 */
#include "tests/census_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "census/census.h"
#include "census/reference.h"
#include "output/report.h"
#include "platform/textstream.h"
#include "tests/whole_file.h"

namespace censustest {

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // ASSERT_TRUE returns from this function only; the caller carries on after a failed write.
  ASSERT_TRUE(out.good()) << path;
}

void CensusOfFile(const std::string& path) {
  census::OpenInput(path);
  census::RunCensus();
  census::CloseInput();
}

void ReferenceCensusOfFile(const std::string& path) {
  census::OpenInput(path);
  census::RunReferenceCensus();
  census::CloseInput();
}

namespace {
// CaptureReportOutput takes a plain function pointer, which cannot carry data, so the flags reach
// WriteBody through this pointer. It refers to the caller's object and is good only during the
// call.
const census::OptionFlagSet* pendingFlags = nullptr;
void WriteBody() {
  census::OptionFlags = *pendingFlags;
  output::BuildCharNameTable(census::OptionFlags.C1);
  output::WriteReport(census::ReportOutput, census::CensusCounters, census::OptionFlags);
}
}  // namespace

std::string ReportBodyOfCounters(const census::OptionFlagSet& flags) {
  pendingFlags = &flags;
  return CaptureReportOutput(WriteBody);
}

std::string ReportBodyFor(const std::string& bytes, const census::OptionFlagSet& flags) {
  ScratchDir dir;
  std::string input = dir.File("input");
  WriteFileBytes(input, bytes);
  // Set before the census, because the SUB stop acts while the bytes are counted, not when the
  // report is written.
  census::OptionFlags = flags;
  CensusOfFile(input);
  return ReportBodyOfCounters(flags);
}

std::string Lines(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines) text += std::string(line) + "\r\n";
  return text;
}

// Both lines have length 3, CR included and LF not. The mean is 4.00 because it is 8 chars over 2
// LFs, which takes the LFs in.
const std::string WorkedExampleBody = Lines({
    "0A  10 LF        2",
    "0D  13 CR        2",
    "1B  27 ESC       1",
    "41  65 A         1",
    "45  69 E         1",
    "61  97 a         1",
    "",
    " Total:            8 chars, with        2 LF's ",
    " Min, mean and max line length:        3       4.00       3",
    " Found 2 CR-LF combinations ",
    "",
    " Total 1 ESC kombinations found: ",
    "1B 45   27  69   ESC  E         1",
});

// With TOTAL the line for e is written too: its count is 0, but its
// partner E occurs.
const std::string WorkedExampleBodyWithTotal = Lines({
    "0A  10 LF        2",
    "0D  13 CR        2",
    "1B  27 ESC       1",
    "41  65 A         1",
    "45  69 E         1",
    "61  97 a         1    &  41  65 A         1 ->           2",
    "65 101 e         0    &  45  69 E         1 ->           1",
    "",
    " Total:            8 chars, with        2 LF's ",
    " Min, mean and max line length:        3       4.00       3",
    " Found 2 CR-LF combinations ",
    "",
    " Total 1 ESC kombinations found: ",
    "1B 45   27  69   ESC  E         1",
});

bool MatchesForm(const std::string& text, const std::string& form) {
  // Equal sizes also keep text[i] in range below.
  if (text.size() != form.size()) return false;
  for (size_t i = 0; i < form.size(); ++i) {
    bool digit = text[i] >= '0' && text[i] <= '9';
    if (form[i] == '#' ? !digit : text[i] != form[i]) return false;
  }
  return true;
}

std::string CaptureReportOutput(void (*write)()) {
  ScratchDir dir;
  std::string path = dir.File("report");
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
  EXPECT_GE(fd, 0);
  platform::StreamBind(census::ReportOutput, fd, true);
  write();
  // Closed before the file is read back, so that nothing is left behind in the stream.
  platform::StreamClose(census::ReportOutput);
  return testing_support::ReadWholeFile(path);
}

}  // namespace censustest
