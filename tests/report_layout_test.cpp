// The report body line by line for small inputs, and a report that cannot
// be written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "census/census.h"
#include "census/driver.h"
#include "output/report.h"
#include "tests/census_support.h"
#include "tests/whole_file.h"

namespace {

using census::OptionFlagSet;

using censustest::Lines;

// EscList, Details, C1, Total, Sub.
constexpr OptionFlagSet Plain{false, true, false, false, false};
// The fields are set by position, so swapping two values still compiles and picks other report
// sections. This set turns on the ESC list as well as the per-character lines.
constexpr OptionFlagSet Esc{true, true, false, false, false};
constexpr OptionFlagSet EscAndTotal{true, true, false, true, false};
constexpr OptionFlagSet Total{false, true, false, true, false};

// Both runs take the same input and differ in the Total flag alone, so any difference between the
// two expected bodies comes from the pair sums.
TEST(ReportBody, SmallLetterWithEscAndTotal) {
  EXPECT_EQ(censustest::ReportBodyFor(censustest::WorkedExampleInput, Esc),
            censustest::WorkedExampleBody);
  EXPECT_EQ(censustest::ReportBodyFor(censustest::WorkedExampleInput, EscAndTotal),
            censustest::WorkedExampleBodyWithTotal);
}

// Input is a std::string and not a char pointer because one case starts with a NUL byte; that case
// passes its length of 4 explicitly, since a plain literal would end at the NUL. Name only labels
// a failure.
struct BodyCase {
  const char* Name;
  std::string Input;
  OptionFlagSet Flags;
  std::string Expected;
};

// Line length leaves out the LF but counts the CR, while the mean is all characters divided by the
// number of LFs. In the "SUB off" case the lines hold 4 and 1 characters, so min is 1 and max 4,
// yet the mean is 7 / 2 = 3.50. Input without an LF gets no line statistics at all, which also
// avoids a division by zero.
TEST(ReportBody, EdgeCases) {
  // An ESC that follows an ESC is used up as its follower and does not start a new combination:
  // ESC ESC ESC A gives ESC-ESC and ESC-A, not three pairs. That input is split into two literals
  // because A is a hex digit and would otherwise be read as part of the \x1b before it.
  const BodyCase cases[] = {
      {"empty input: no statistics, no ESC list", "", Esc,
       Lines({"", " Total:            0 chars, with        0 LF's "})},
      {"lines ended by CR alone: no line statistics", "A\rB\r", Plain,
       Lines({"0D  13 CR        2",
              "41  65 A         1",
              "42  66 B         1",
              "",
              " Total:            4 chars, with        0 LF's "})},
      {"A CR LF: one line of length 2", "A\r\n", Plain,
       Lines({"0A  10 LF        1",
              "0D  13 CR        1",
              "41  65 A         1",
              "",
              " Total:            3 chars, with        1 LF's ",
              " Min, mean and max line length:        2       3.00       2",
              " Found 1 CR-LF combinations "})},
      {"DETAILS off: the empty line stays", "Aa\r\n", {true, false, false, true, false},
       Lines({"",
              " Total:            4 chars, with        1 LF's ",
              " Min, mean and max line length:        3       4.00       3",
              " Found 1 CR-LF combinations "})},
      {"TOTAL with only A: the line for a has count 0", "A", Total,
       Lines({"41  65 A         1",
              "61  97 a         0    &  41  65 A         1 ->           1",
              "",
              " Total:            1 chars, with        0 LF's "})},
      {"TOTAL with n-tilde: the pair is stored at the capital", "\xa4\xa5\xa5", Total,
       Lines({"A4 164 \xa4         1",
              "A5 165 \xa5         2    &  A4 164 \xa4         1 ->           3",
              "",
              " Total:            3 chars, with        0 LF's "})},
      {"TOTAL with national pairs", "\x91\x92\x92\x9d", Total,
       Lines({"91 145 \x91         1    &  92 146 \x92         2 ->           3",
              "92 146 \x92         2",
              "9B 155 \x9b         0    &  9D 157 \x9d         1 ->           1",
              "9D 157 \x9d         1",
              "",
              " Total:            4 chars, with        0 LF's "})},
      {"ESCLIST without any ESC: no ESC section", "x\n", Esc,
       Lines({"0A  10 LF        1",
              "78 120 x         1",
              "",
              " Total:            2 chars, with        1 LF's ",
              " Min, mean and max line length:        1       2.00       1",
              " Found 0 CR-LF combinations "})},
      {"ESC ESC ESC A: ESC-ESC once, then ESC-A", "\x1b\x1b\x1b" "A\n", Esc,
       Lines({"0A  10 LF        1",
              "1B  27 ESC       3",
              "41  65 A         1",
              "",
              " Total:            5 chars, with        1 LF's ",
              " Min, mean and max line length:        4       5.00       4",
              " Found 0 CR-LF combinations ",
              "",
              " Total 2 ESC kombinations found: ",
              "1B 1B   27  27   ESC  ESC       1",
              "1B 41   27  65   ESC  A         1"})},
      {"C1 on: 9Bh is named ESC", "\x1b\x9b", {true, true, true, false, false},
       Lines({"1B  27 ESC       1",
              "9B 155 ESC       1",
              "",
              " Total:            2 chars, with        0 LF's ",
              "",
              " Total 1 ESC kombinations found: ",
              "1B 9B   27 155   ESC  ESC       1"})},
      {"C1 off: 9Bh is shown raw", "\x1b\x9b", Esc,
       Lines({"1B  27 ESC       1",
              "9B 155 \x9b         1",
              "",
              " Total:            2 chars, with        0 LF's ",
              "",
              " Total 1 ESC kombinations found: ",
              "1B 9B   27 155   ESC  \x9b         1"})},
      {"SUB on: counting stops after the SUB", "AB\x1a\r\nC\n", {false, true, false, false, true},
       Lines({"1A  26 SUB       1",
              "41  65 A         1",
              "42  66 B         1",
              "",
              " Total:            3 chars, with        0 LF's "})},
      {"SUB off: a SUB is an ordinary byte", "AB\x1a\r\nC\n", Plain,
       Lines({"0A  10 LF        2",
              "0D  13 CR        1",
              "1A  26 SUB       1",
              "41  65 A         1",
              "42  66 B         1",
              "43  67 C         1",
              "",
              " Total:            7 chars, with        2 LF's ",
              " Min, mean and max line length:        1       3.50       4",
              " Found 1 CR-LF combinations "})},
      {"control names with trailing blanks, SP and DEL", std::string("\0\t \x7f", 4), Plain,
       Lines({"00   0 NUL       1",
              "09   9 HT        1",
              "20  32 SP        1",
              "7F 127 DEL       1",
              "",
              " Total:            4 chars, with        0 LF's "})},
  };
  for (const BodyCase& c : cases) {
    EXPECT_EQ(censustest::ReportBodyFor(c.Input, c.Flags), c.Expected) << c.Name;
  }
}

// Values wider than their fields are written in full and push the rest of
// the line to the right; ESC combinations are not limited to 16 bits.
TEST(ReportBody, WideValuesAreNeverCut) {
  // Counters not set here must start at zero, because the expected body has no lines for them. The
  // numbers agree with each other: 123456789 + 5 + 1 + 40000 + 40000 = 123536795 characters.
  engine::CensusCounterSet k;
  k.CharCount['A'] = 123456789;
  k.CharCount['a'] = 5;
  k.CharCount[engine::LF] = 1;
  k.CharCount[engine::ESC] = 40000;
  k.CharCount['E'] = 40000;
  // 40000 lies above 32767, the largest signed 16-bit value, so a count held in such a type would
  // show up wrong in the ESC list.
  k.EscFollowerCount['E'] = 40000;
  k.MinLineLength = 0;
  // With a single LF the longest line is the total less that LF, 123536794. The mean,
  // 123536795.00, has 12 characters in a field of 11, and the maximum has 9 in a field of 8, so
  // the expected line runs min, mean and max together without blanks.
  k.MaxLineLength = 123536794;
  // ReportBodyOfCounters takes only flags, so the counts reach it through this global. Assigning
  // the whole set also clears what an earlier test left there.
  census::CensusCounters = k;
  EXPECT_EQ(censustest::ReportBodyOfCounters(EscAndTotal),
            Lines({"0A  10 LF        1",
                   "1B  27 ESC   40000",
                   "41  65 A  123456789",
                   "45  69 E     40000",
                   "61  97 a         5    &  41  65 A  123456789 ->   123456794",
                   "65 101 e         0    &  45  69 E     40000 ->       40000",
                   "",
                   " Total:    123536795 chars, with        1 LF's ",
                   " Min, mean and max line length:        0123536795.00123536794",
                   " Found 0 CR-LF combinations ",
                   "",
                   " Total 40000 ESC kombinations found: ",
                   "1B 45   27  69   ESC  E     40000"}));
}

// Checks the rounding as it arrives in the finished report line, together with the padding to 11
// characters.
TEST(ReportBody, MeanFieldRoundsHalfUp) {
  struct MeanCase {
    int64_t Total, Lines;
    const char* Field;
  };
  // 297 / 8 is exactly 37.125 and goes up to 37.13. 107 / 40 would be 2.675, but the nearest
  // double lies just below that, so it gives 2.67.
  const MeanCase cases[] = {{7, 2, "       3.50"}, {2, 3, "       0.67"}, {297, 8, "      37.13"},
                            {107, 40, "       2.67"}};
  for (const MeanCase& c : cases) {
    engine::CensusCounterSet k;
    k.CharCount[engine::LF] = c.Lines;
    // For the 2 / 3 case this is 2 - 3 = -1, which with the 3 LFs brings the total back to 2.
    k.CharCount['x'] = c.Total - c.Lines;  // may be negative: only the sum matters here
    // Fixed zeros on both sides of the mean keep the rest of the expected line the same for every
    // case.
    k.MinLineLength = k.MaxLineLength = 0;
    census::CensusCounters = k;
    // Details must stay off here: with every flag false no per-character lines are printed, so the
    // negative count is not listed.
    std::string body = censustest::ReportBodyOfCounters({false, false, false, false, false});
    std::string expected = std::string(" Min, mean and max line length:        0") + c.Field + "       0";
    // Searches for the line instead of comparing the whole body, as the totals line above it
    // changes with each case.
    EXPECT_NE(body.find(expected), std::string::npos) << c.Total << "/" << c.Lines << "\n" << body;
  }
}

// A report that cannot be stored ends the program with "Runtime error 101",
// whether the failing write comes while the report is written or only when
// the stream is closed at the end.
void WriteToFullDevice(const std::string& messageFile, size_t bytes) {
  // Runs in the child process of the death test, so replacing stderr does not touch the test
  // program itself. O_TRUNC empties the file each time, so the second run's message is not mixed
  // with the first's.
  int out = ::open(messageFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(out, STDERR_FILENO);
  // /dev/full opens normally but fails every write with "no space left on device".
  int full = ::open("/dev/full", O_WRONLY);
  platform::StreamBind(census::ReportOutput, full, true);
  platform::StreamWrite(census::ReportOutput, std::string(bytes, 'x'));
  platform::StreamClose(census::ReportOutput);
  // Reached only if neither the write nor the close ended the program. Exit code 0 then fails the
  // test, which expects 101.
  std::exit(0);
}

TEST(ReportOutputDeathTest, FullDeviceIsFatalWithCode101) {
  // /dev/full is not found on every system; without it the failure cannot be produced this way.
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  // The "fast" style forks and goes straight on in the child, which therefore writes to the same
  // message file the parent reads. The "threadsafe" style would run the test again from its start
  // in a new process, with a scratch directory of its own, and the parent would look for the
  // message in the wrong place.
  GTEST_FLAG_SET(death_test_style, "fast");
  censustest::ScratchDir dir;
  std::string messages = dir.File("stderr");
  // The small size can wait in a buffer until the stream is closed; the large one is meant to fail
  // during the write itself. Both must end the same way.
  for (size_t bytes : {size_t{10}, size_t{10000}}) {
    // The empty pattern accepts any stderr text, as the child has sent its stderr to the file. The
    // message is checked from there, down to its CR LF.
    EXPECT_EXIT(WriteToFullDevice(messages, bytes), testing::ExitedWithCode(101), "");
    EXPECT_EQ(testing_support::ReadWholeFile(messages), "Runtime error 101 at write report.\r\n");
  }
}

}  // namespace
