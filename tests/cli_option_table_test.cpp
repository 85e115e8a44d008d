// The program's own option table, through the program: /C1 and /SUB, their
// :OFF forms and abbreviations, on an input where each one changes the
// report. The parser's tests read the same table; this shows that the
// program acts on what the table holds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "tests/program_runner.h"
#include "tests/scratch_dir.h"

namespace {

using Args = std::vector<std::string>;

// Code 81h (a letter, or SOH with /C1), a, SUB, code 82h, CR LF: each of
// the two options changes the report whatever the other says.
constexpr char InputBytes[] = "\x81" "a\x1a\x82\r\n";

constexpr char Whole[] =
    "0A  10 LF        1\r\n"
    "0D  13 CR        1\r\n"
    "1A  26 SUB       1\r\n"
    "61  97 a         1\r\n"
    "81 129 \x81         1\r\n"
    "82 130 \x82         1\r\n"
    "\r\n"
    " Total:            6 chars, with        1 LF's \r\n"
    " Min, mean and max line length:        5       6.00       5\r\n"
    " Found 1 CR-LF combinations \r\n";

constexpr char WholeC1[] =
    "0A  10 LF        1\r\n"
    "0D  13 CR        1\r\n"
    "1A  26 SUB       1\r\n"
    "61  97 a         1\r\n"
    "81 129 SOH       1\r\n"
    "82 130 STX       1\r\n"
    "\r\n"
    " Total:            6 chars, with        1 LF's \r\n"
    " Min, mean and max line length:        5       6.00       5\r\n"
    " Found 1 CR-LF combinations \r\n";

// Counting stops after the SUB, which is counted.
constexpr char UpToSub[] =
    "1A  26 SUB       1\r\n"
    "61  97 a         1\r\n"
    "81 129 \x81         1\r\n"
    "\r\n"
    " Total:            3 chars, with        0 LF's \r\n";

constexpr char UpToSubC1[] =
    "1A  26 SUB       1\r\n"
    "61  97 a         1\r\n"
    "81 129 SOH       1\r\n"
    "\r\n"
    " Total:            3 chars, with        0 LF's \r\n";

struct Case {
  Args Options;
  const char* Body;  // the report after its two header lines
};

class OptionTable : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(dir_.File("in.txt"), std::ios::binary).write(InputBytes, sizeof InputBytes - 1);
  }

  testing_support::ScratchDir dir_;
};

std::string AfterHeader(const std::string& report) {
  size_t first = report.find("\r\n");
  size_t second = first == std::string::npos ? first : report.find("\r\n", first + 2);
  return second == std::string::npos ? std::string() : report.substr(second + 2);
}

TEST_F(OptionTable, C1AndSubThroughTheProgram) {
  const Case cases[] = {
      {{}, Whole},
      {{"/C1"}, WholeC1},
      {{"/C"}, WholeC1},
      {{"/c1:on"}, WholeC1},
      {{"/C1:OFF"}, Whole},
      {{"/c:off"}, Whole},
      {{"/C1", "/C1:OFF"}, Whole},
      {{"/SUB"}, UpToSub},
      {{"/S"}, UpToSub},
      {{"/su:ON"}, UpToSub},
      {{"/SUB:OFF"}, Whole},
      {{"/s:off"}, Whole},
      {{"/S", "/SUB:OFF", "/C"}, WholeC1},
      {{"/C1/S"}, UpToSubC1},
      {{"/s", "/C:ON"}, UpToSubC1},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& o : c.Options) shown += o + " ";
    SCOPED_TRACE(shown);
    testing_support::RunSpec setup;
    setup.Args = {"in.txt"};
    setup.Args.insert(setup.Args.end(), c.Options.begin(), c.Options.end());
    setup.StdinPath = "/dev/null";
    setup.WorkingDirectory = dir_.Path;
    testing_support::RunResult r = testing_support::RunProgram(setup);
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(AfterHeader(r.Out), c.Body);
  }
}

// The error lines name an option by its full name in the table.
TEST_F(OptionTable, TheFullNamesInTheErrorLines) {
  const std::pair<const char*, const char*> cases[] = {
      {"/c:maybe", "Parameters: Illegal ON/OFF option: /C1:maybe\r\n"},
      {"/s:1", "Parameters: Illegal ON/OFF option: /SUB:1\r\n"},
      {"/C1X", "Parameters:  Option not found:  /C1X\r\n"},
      {"/SUBS", "Parameters:  Option not found:  /SUBS\r\n"},
  };
  for (const auto& [option, err] : cases) {
    SCOPED_TRACE(option);
    testing_support::RunSpec setup;
    setup.Args = {"in.txt", option};
    setup.StdinPath = "/dev/null";
    setup.WorkingDirectory = dir_.Path;
    testing_support::RunResult r = testing_support::RunProgram(setup);
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_EQ(r.Err, err);
    EXPECT_EQ(r.Out, "");
  }
}

}  // namespace
