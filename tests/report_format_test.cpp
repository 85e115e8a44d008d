// The report's small formatting routines and its two tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "census/census.h"
#include "census/driver.h"
#include "output/figures.h"
#include "output/report.h"
#include "platform/dos.h"
#include "platform/pathname.h"
#include "tests/census_support.h"

namespace {

struct NumberCase {
  int64_t Value;
  int Width;
  int Base;
  const char* Expected;
};

TEST(FormatNumber, ZeroFillSignAndOverflowMark) {
  const NumberCase cases[] = {
      {7, 2, 10, "07"},     {0, 2, 10, "00"},     {255, 2, 16, "FF"},   {-5, 3, 10, "-05"},
      {123, 2, 10, "*3"},   {-123, 3, 10, "-*3"}, {2024, 4, 10, "2024"}, {5, 1, 2, "*"},
      {5, 3, 2, "101"},     {0, 0, 10, ""},       {9, 0, 10, ""},       {-1, 1, 10, "-"},
      {-9, 2, 10, "-9"},    {10, 2, 16, "0A"},    {12345, 4, 10, "*345"},
      {std::numeric_limits<int64_t>::min(), 20, 10, "-9223372036854775808"},
      {std::numeric_limits<int64_t>::min(), 3, 10, "-*8"},
      {42, -3, 10, ""},     {42, 4, 99, "0042"},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(output::FormatNumber(c.Value, c.Width, c.Base), c.Expected)
        << c.Value << " width " << c.Width << " base " << c.Base;
  }
}

TEST(FormatField, RightAlignedNeverCut) {
  EXPECT_EQ(output::FormatField(8, 12), "           8");
  EXPECT_EQ(output::FormatField(-1, 4), "  -1");
  EXPECT_EQ(output::FormatField(123456789, 8), "123456789");
  EXPECT_EQ(output::FormatField(5, 1), "5");
}

// Half up on the double's exact binary value, not printf's rounding.
TEST(FormatMean, TwoDecimalsFromTheExactBinaryValue) {
  struct MeanCase {
    int64_t Total, Lines;
    const char* Expected;
  };
  const MeanCase cases[] = {
      {297, 8, "37.13"},  // exactly halfway and representable: up
      {107, 40, "2.67"},  // 2.675 is held just below: down
      {7, 2, "3.50"},     {2, 3, "0.67"},    {8, 2, "4.00"},   {0, 5, "0.00"},
      {1, 8, "0.13"},     {1, 200, "0.01"},  {1, 201, "0.00"}, {1999, 2000, "1.00"},
      {199, 200, "0.99"}, {1, 400, "0.00"},  // 0.0025: the third decimal is 2
      {3, 400, "0.01"},                      // 0.0075, held below, third decimal 7: up
      {int64_t{1} << 62, 1, "4611686018427387904.00"},
      {std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::max(), "1.00"},
      {1, std::numeric_limits<int64_t>::max(), "0.00"},
  };
  for (const MeanCase& c : cases) {
    EXPECT_EQ(output::FormatMean(c.Total, c.Lines), c.Expected) << c.Total << "/" << c.Lines;
  }
  // printf rounds 0.125 half to even and 2.675 by its binary value; the
  // report's rule gives 0.13 for the first.
  EXPECT_EQ(output::FormatTwoDecimals(0.125), "0.13");
  EXPECT_EQ(output::FormatTwoDecimals(0.995), "0.99");  // held below 0.995
  EXPECT_EQ(output::FormatTwoDecimals(0.9951), "1.00");
  EXPECT_EQ(output::FormatTwoDecimals(99.999), "100.00");
}

TEST(ExpandPath, AbsoluteFromTheCurrentDirectoryWithDotsResolved) {
  struct PathCase {
    const char* Name;
    const char* Cwd;
    const char* Expected;
  };
  const PathCase cases[] = {
      {"", "/home/Ann", "/home/Ann/"},
      {"", "/", "/"},
      {"Letter.TXT", "/home/Ann", "/home/Ann/Letter.TXT"},
      {"Letter.TXT", "/", "/Letter.TXT"},
      {"./a/../b.txt", "/x/y", "/x/y/b.txt"},
      {"../../../../etc/hosts", "/x/y", "/etc/hosts"},
      {"/etc/./hosts", "/x", "/etc/hosts"},
      {"//etc//hosts", "/x", "/etc/hosts"},
      {"a/./.", "/x", "/x/a"},
      {"..", "/", "/"},
      {"...", "/x", "/x/..."},
      {"ÆØÅ æøå", "/x", "/x/ÆØÅ æøå"},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(platform::ExpandPath(c.Name, c.Cwd), c.Expected) << c.Name << " in " << c.Cwd;
  }
}

// A few symbolic links under /x, as a link reader sees them.
std::string FakeLink(const std::string& path) {
  static const std::pair<const char*, const char*> links[] = {
      {"/x/L", "/elsewhere/dir"}, {"/x/R", "../other/deep"}, {"/x/C", "L"},
      {"/x/Up", "L/.."},          {"/x/Loop", "Loop"},
  };
  for (const auto& [name, target] : links)
    if (path == name) return target;
  return {};
}

// ".." after a link leaves the directory the link leads to; everything
// else keeps the text as typed.
TEST(ExpandPath, DotDotAfterASymbolicLinkFollowsIt) {
  struct PathCase {
    const char* Name;
    const char* Expected;
  };
  const PathCase cases[] = {
      {"L/../f.txt", "/elsewhere/f.txt"},
      {"/x/L/../f.txt", "/elsewhere/f.txt"},
      {"L/f.txt", "/x/L/f.txt"},          // no ".." after the link
      {"L/sub/../F.TXT", "/x/L/F.TXT"},   // ".." after a directory, not the link
      {"l/../f", "/x/f"},                 // names are told apart by case
      {"R/../f", "/other/f"},             // a relative link, from its own directory
      {"R/../../f", "/f"},
      {"C/../f", "/elsewhere/f"},         // a link to a link
      {"Up/../f", "/f"},                  // a link whose text holds ".."
  };
  for (const PathCase& c : cases)
    EXPECT_EQ(platform::ExpandPath(c.Name, "/x", FakeLink), c.Expected) << c.Name;
  // A loop of links ends (the system would refuse to open such a name).
  EXPECT_TRUE(platform::ExpandPath("Loop/../f", "/x", FakeLink).ends_with("/f"));
}

TEST(WriteDateTime, FixedWidthFields) {
  static const platform::DateTime now{2024, 1, 31, 9, 5};
  std::string text = censustest::CaptureReportOutput([] {
    output::WriteDate(census::ReportOutput, now);
    platform::StreamWrite(census::ReportOutput, " ");
    output::WriteTime(census::ReportOutput, now);
  });
  EXPECT_EQ(text, "2024-01-31 09:05");
}

void WriteHeaderOfInput() { output::WriteHeader(census::ReportOutput, census::InputPathText()); }

TEST(WriteHeader, ProgramDateTimeAndInputPath) {
  census::InputName = "Some/../Letter.txt";
  std::string text = censustest::CaptureReportOutput(WriteHeaderOfInput);
  std::string cwd = platform::CurrentDirectory();
  std::string expectedPath = (cwd == "/" ? "" : cwd) + "/Letter.txt";
  ASSERT_EQ(text.find("\r\n"), 48u) << text;
  EXPECT_TRUE(censustest::MatchesForm(text.substr(0, 48), censustest::HeaderLineForm)) << text;
  EXPECT_EQ(text.substr(50), "    In file: " + expectedPath + "\r\n");

  census::InputName = "";
  text = censustest::CaptureReportOutput(WriteHeaderOfInput);
  EXPECT_EQ(text.substr(50), "    In file: " + (cwd == "/" ? cwd : cwd + "/") + "\r\n");
}

std::string Name(int code) {
  return std::string(output::CharNameTable[code].data(), 3);
}

TEST(CharNameTable, ControlNamesAndTheC1Rule) {
  census::OptionFlags = {};
  output::BuildCharNameTable(census::OptionFlags.C1);
  EXPECT_EQ(Name(0), "NUL");
  EXPECT_EQ(Name(10), "LF ");
  EXPECT_EQ(Name(27), "ESC");
  EXPECT_EQ(Name(31), "US ");
  EXPECT_EQ(Name(32), "SP ");
  EXPECT_EQ(Name(65), "A  ");
  EXPECT_EQ(Name(127), "DEL");
  EXPECT_EQ(Name(155), "\x9b  ");
  EXPECT_EQ(Name(255), "\xff  ");

  census::OptionFlags.C1 = true;
  output::BuildCharNameTable(census::OptionFlags.C1);
  EXPECT_EQ(Name(128), "NUL");
  EXPECT_EQ(Name(155), "ESC");
  EXPECT_EQ(Name(159), "US ");
  EXPECT_EQ(Name(160), "\xa0  ");
  EXPECT_EQ(Name(127), "DEL");

  census::OptionFlags.C1 = false;  // a second build undoes the C1 names
  output::BuildCharNameTable(census::OptionFlags.C1);
  EXPECT_EQ(Name(128), "\x80  ");
}

TEST(PartnerTable, LowerCaseNamesUpperCaseExceptNTilde) {
  int entries = 0;
  for (int i = 0; i < 256; ++i) entries += output::PartnerTable[i] != 0 ? 1 : 0;
  EXPECT_EQ(entries, 37);
  for (int c = 'a'; c <= 'z'; ++c) EXPECT_EQ(output::PartnerTable[c], c - 32);
  EXPECT_EQ(output::PartnerTable['{'], '[');
  EXPECT_EQ(output::PartnerTable['|'], '\\');
  EXPECT_EQ(output::PartnerTable['}'], ']');
  EXPECT_EQ(output::PartnerTable[0x91], 0x92);  // ae
  EXPECT_EQ(output::PartnerTable[0x9B], 0x9D);  // o-slash
  EXPECT_EQ(output::PartnerTable[0x86], 0x8F);  // a-ring
  EXPECT_EQ(output::PartnerTable[0x87], 0x80);  // c-cedilla
  EXPECT_EQ(output::PartnerTable[165], 164);    // stored at the capital
  EXPECT_EQ(output::PartnerTable[164], 0);
  EXPECT_EQ(output::PartnerTable['A'], 0);
}

}  // namespace
