// A few command lines run against the built program: the exit code, the
// exact line on standard error, and the files left behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/program_runner.h"
#include "tests/scratch_dir.h"
#include "tests/whole_file.h"

namespace {

using Args = std::vector<std::string>;
using testing_support::RunResult;

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::string Shown(const Args& args) {
  std::string s;
  for (const std::string& a : args) s += "[" + a + "] ";
  return s;
}

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    // An existing file /T is a name, not the option (the path rule); it would
    // become the report file here.
    if (Exists("/T")) GTEST_SKIP() << "a file /T exists";
    work_ = dir_.File("work");
    ASSERT_EQ(::mkdir(work_.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((work_ + "/sub").c_str(), 0755), 0);
    std::ofstream(work_ + "/in.txt", std::ios::binary) << InputText;
  }

  // Runs the program in the work directory with no terminal input; standard
  // input comes from stdinPath.
  RunResult Run(const Args& args, const std::string& stdinPath = "/dev/null") {
    testing_support::RunSpec setup;
    setup.Args = args;
    setup.StdinPath = stdinPath;
    setup.WorkingDirectory = work_;
    return testing_support::RunProgram(setup);
  }

  // The parameter error line on standard error, exit code 2, nothing on
  // standard output, and no report file made: a refused line never creates
  // or truncates one.
  void ExpectRefused(const Args& line, const char* err) {
    SCOPED_TRACE(Shown(line));
    RunResult o = Run(line);
    EXPECT_EQ(o.ExitCode, 2);
    EXPECT_EQ(o.Err, err);
    EXPECT_EQ(o.Out, "");
    EXPECT_FALSE(Exists(work_ + "/report.txt"));
  }

  static constexpr const char* InputText = "Hello\r\nworld\r\n";
  testing_support::ScratchDir dir_;
  std::string work_;
};

struct Refused {
  Args Line;
  const char* Err;
};

TEST_F(Program, ParameterErrorsGoToStandardErrorWithExitCode2) {
  const Refused cases[] = {
      {{"MISSING.TXT", "report.txt"}, "Parameters: File not known, parameter: MISSING.TXT\r\n"},
      {{"/XYZ"}, "Parameters:  Option not found:  /XYZ\r\n"},
      {{"in.txt", "/E:maybe"}, "Parameters: Illegal ON/OFF option: /ESCLIST:maybe\r\n"},
      {{"in.txt", "report.txt", "third"}, "Parameters: Too many parameters\r\n"},
      {{"in.txt/"}, "Parameters:  Option must be specifyed: /\r\n"},
      {{"--", "/T"}, "Parameters: File not known, parameter: /T\r\n"},
  };
  for (const Refused& c : cases) ExpectRefused(c.Line, c.Err);
}

// Before "--", an argument beginning with "-" is one of the program's own
// switches or refused, naming it: a typo never becomes a report file. The
// help and the version are switches of their own command line only.
TEST_F(Program, ArgumentsBeginningWithADashAreSwitchesOrRefused) {
  std::ofstream(work_ + "/-E", std::ios::binary) << "x";  // even a file of that name
  const Refused cases[] = {
      {{"in.txt", "--jsn"}, "Parameters: Unknown switch: --jsn\r\n"},
      {{"in.txt", "-E"}, "Parameters: Unknown switch: -E\r\n"},
      {{"-E"}, "Parameters: Unknown switch: -E\r\n"},
      {{"in.txt", "report.txt", "--JSON"}, "Parameters: Unknown switch: --JSON\r\n"},
      {{"--json=yes", "in.txt"}, "Parameters: Unknown switch: --json=yes\r\n"},
      {{"in.txt", "---"}, "Parameters: Unknown switch: ---\r\n"},
      {{"in.txt", "-/T"}, "Parameters: Unknown switch: -/T\r\n"},
      {{"in.txt", "report.txt", "--maps"}, "Parameters: Unknown switch: --maps\r\n"},
      {{"--help", "/T"}, "Parameters: Switch must be given alone: --help\r\n"},
      {{"in.txt", "-h"}, "Parameters: Switch must be given alone: -h\r\n"},
      {{"--version", "in.txt"}, "Parameters: Switch must be given alone: --version\r\n"},
      {{"in.txt", "report.txt", "-x\x1b[2J"}, "Parameters: Unknown switch: -x\x1b[2J\r\n"},
      // A lone "-" stays what it always was: a file name, here of no file.
      {{"-", "report.txt"}, "Parameters: File not known, parameter: -\r\n"},
  };
  for (const Refused& c : cases) {
    ExpectRefused(c.Line, c.Err);
    for (const std::string& arg : c.Line) {
      if (arg == "in.txt" || arg == "-E") continue;
      EXPECT_FALSE(Exists(work_ + "/" + arg)) << arg;
    }
  }
  EXPECT_EQ(testing_support::ReadWholeFile(work_ + "/-E"), "x");  // neither counted nor truncated

  // The file is named as "./-E" or after "--"; a file "-" counts as any.
  std::ofstream(work_ + "/-", std::ios::binary) << "yz";
  const std::pair<Args, const char*> named[] = {
      {{"./-E", "/D:OFF"}, " Total:            1 chars"},
      {{"/D:OFF", "--", "-E"}, " Total:            1 chars"},
      {{"-", "/D:OFF"}, " Total:            2 chars"},
  };
  for (const auto& [line, total] : named) {
    SCOPED_TRACE(Shown(line));
    RunResult o = Run(line);
    EXPECT_EQ(o.ExitCode, 0);
    EXPECT_EQ(o.Err, "");
    EXPECT_NE(o.Out.find(total), std::string::npos) << o.Out;
  }
  RunResult toFile = Run({"in.txt", "--", "-report"});
  EXPECT_EQ(toFile.ExitCode, 0);
  EXPECT_NE(testing_support::ReadWholeFile(work_ + "/-report").find(" Total:           14 chars"), std::string::npos);
}

TEST_F(Program, AcceptedCommandLinesEndWithExitCode0) {
  const Args cases[] = {
      {"in.txt", "/T"},
      {"in.txt/E/D:OFF", "report.txt"},
      {"./in.txt", "sub/report.txt", "/esc:on"},
      {"--", "in.txt", "sub/--"},
  };
  for (const Args& line : cases) {
    SCOPED_TRACE(Shown(line));
    RunResult o = Run(line);
    EXPECT_EQ(o.ExitCode, 0);
    EXPECT_EQ(o.Err, "");
  }
  RunResult o = Run({work_ + "/in.txt", "/T"});
  EXPECT_EQ(o.ExitCode, 0);
}

TEST_F(Program, Version) {
  RunResult o = Run({"--version"});
  EXPECT_EQ(o.ExitCode, 0);
  EXPECT_EQ(o.Out, "QUILVEN v. " QUILVEN_VERSION "\r\n");
  EXPECT_EQ(o.Err, "");
}

// "-h" alone is "--help", unless a file of that name exists: then the rule
// that takes an existing file as a name makes it the input.
TEST_F(Program, ShortHelpAloneShowsTheHelpUnlessAFileHasItsName) {
  RunResult help = Run({"--help"});
  ASSERT_EQ(help.ExitCode, 0);
  ASSERT_NE(help.Out, "");
  ASSERT_EQ(::mkdir((work_ + "/sub/-h").c_str(), 0755), 0);
  for (const std::string& directory : {work_, work_ + "/sub"}) {
    SCOPED_TRACE(directory);  // a directory of that name is no input
    testing_support::RunSpec setup;
    setup.Args = {"-h"};
    setup.StdinPath = "/dev/null";
    setup.WorkingDirectory = directory;
    RunResult o = testing_support::RunProgram(setup);
    EXPECT_EQ(o.ExitCode, 0);
    EXPECT_EQ(o.Out, help.Out);
    EXPECT_EQ(o.Err, "");
  }
  std::ofstream(work_ + "/-h", std::ios::binary) << "x";
  RunResult o = Run({"-h"});
  EXPECT_EQ(o.ExitCode, 0);
  EXPECT_NE(o.Out.find("/-h\r\n"), std::string::npos) << o.Out;
  EXPECT_NE(o.Out.find(" Total:            1 chars"), std::string::npos) << o.Out;
}

TEST_F(Program, TheReportFileIsNeverTheInputFile) {
  ASSERT_EQ(::link((work_ + "/in.txt").c_str(), (work_ + "/link.txt").c_str()), 0);
  for (const char* report : {"in.txt", "./in.txt", "link.txt"}) {
    SCOPED_TRACE(report);
    // Standard input is the input file too, so the test holds whichever
    // descriptor the program checks.
    RunResult o = Run({"in.txt", report}, work_ + "/in.txt");
    EXPECT_EQ(o.ExitCode, 2);
    EXPECT_EQ(o.Err, std::string("Parameters: Report file is the input file: ") + report + "\r\n");
    EXPECT_EQ(testing_support::ReadWholeFile(work_ + "/in.txt"), InputText);
  }
}

}  // namespace
