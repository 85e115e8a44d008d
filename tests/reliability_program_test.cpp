// The program's behaviour when the machine, the file system or the command
// line works against it: each case ends with its exact message and exit
// code, and nothing of the user's is lost.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/program_runner.h"
#include "tests/scratch_dir.h"
#include "tests/whole_file.h"

namespace fs = std::filesystem;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::RunSpec;

namespace {

class Faults : public ::testing::Test {
 protected:
  void SetUp() override {
    input_ = dir_ + "/input.txt";
    Write(input_, "abc\r\ndef\r\n");
  }

  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Read(const std::string& path) { return testing_support::ReadWholeFile(path); }
  RunResult Run(std::vector<std::string> args) {
    RunSpec setup;
    setup.Args = std::move(args);
    setup.WorkingDirectory = dir_;
    return RunProgram(setup);
  }

  testing_support::ScratchDir scratch_;
  std::string dir_ = scratch_.Path;
  std::string input_;
};

std::string TotalLine(const std::string& report) {
  auto at = report.find(" Total: ");
  return at == std::string::npos ? "" : report.substr(at, report.find("\r\n", at) - at);
}

TEST_F(Faults, ReportToFullDisk) {
  RunResult r = Run({input_, "/dev/full"});
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(r.Err, "Runtime error 101 at write report.\r\n");
  EXPECT_EQ(r.ExitCode, 101);
}

TEST_F(Faults, ReportInMissingDirectoryCreatesNothing) {
  // Named after "--" the path is a file name whatever it holds; without it,
  // a path in a missing directory reads as options.
  RunResult r = Run({input_, "--", dir_ + "/missing/report.txt"});
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(r.Err, "Runtime error 002 at create report file.\r\n");
  EXPECT_EQ(r.ExitCode, 2);
  r = Run({input_, dir_ + "/missing/report.txt"});
  EXPECT_EQ(r.Err.substr(0, 33), "Parameters:  Option not found:  /");
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_FALSE(fs::exists(dir_ + "/missing"));
}

TEST_F(Faults, ReportFileThatIsTheInputLeavesItUntouched) {
  fs::create_hard_link(input_, dir_ + "/other-name.txt");
  for (std::string name : {input_, std::string("input.txt"), std::string("./input.txt"),
                           dir_ + "/other-name.txt"}) {
    SCOPED_TRACE(name);
    RunResult r = Run({input_, name});
    EXPECT_EQ(r.Err, "Parameters: Report file is the input file: " + name + "\r\n");
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_EQ(Read(input_), "abc\r\ndef\r\n");
  }
}

TEST_F(Faults, MissingInputNeverCreatesTheReport) {
  RunResult r = Run({"nothing.txt", "report.txt"});
  EXPECT_EQ(r.Err, "Parameters: File not known, parameter: nothing.txt\r\n");
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_FALSE(fs::exists(dir_ + "/report.txt"));
}

TEST_F(Faults, InputThatIsADirectory) {
  fs::create_directory(dir_ + "/sub");
  RunResult r = Run({"sub/"});
  EXPECT_EQ(r.Err, "Parameters: File not known, parameter: sub/\r\n");
  EXPECT_EQ(r.ExitCode, 2);
  r = Run({dir_ + "/sub"});
  EXPECT_EQ(r.Err, "Parameters: File not known, parameter: " + dir_ + "/sub\r\n");
  EXPECT_EQ(r.ExitCode, 2);
}

// A file that is there but may not be read is no typo: the open fails with
// the system's reason, and no report file is made.
TEST_F(Faults, UnreadableInputFailsAtTheOpenWithThePermissionReason) {
  ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);  // an ordinary user may look in and write
  ASSERT_EQ(chmod(input_.c_str(), 0), 0);
  RunSpec probe;
  probe.Args = {"--version"};
  probe.AsOrdinaryUser = true;
  if (RunProgram(probe).ExitCode != 0)
    GTEST_SKIP() << "the program cannot be started as an ordinary user here (a user namespace "
                    "that maps root alone, or an emulator the user may not run)";
  for (const std::string& name : {input_, std::string("input.txt")}) {
    SCOPED_TRACE(name);
    RunSpec setup;
    setup.Args = {name, "report.txt"};
    setup.WorkingDirectory = dir_;
    setup.AsOrdinaryUser = true;
    RunResult r = RunProgram(setup);
    EXPECT_EQ(r.Err, "Runtime error 013 at open input.\r\n");
    EXPECT_EQ(r.ExitCode, 13);
    EXPECT_FALSE(fs::exists(dir_ + "/report.txt"));
  }
  // A missing file is still one.
  RunSpec missing;
  missing.Args = {"nothing.txt"};
  missing.WorkingDirectory = dir_;
  missing.AsOrdinaryUser = true;
  EXPECT_EQ(RunProgram(missing).Err, "Parameters: File not known, parameter: nothing.txt\r\n");
}

TEST_F(Faults, FifoInputIsCountedWhole) {
  std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The writer comes after the program has started: the program waits for
  // it instead of seeing an empty input.
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Non-blocking, so that a program that never opens the FIFO cannot hang
    // the test: the writer gives up after a few seconds.
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 100; ++tries) {
      fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (fd < 0) return;
    fcntl(fd, F_SETFL, 0);
    std::string text(100000, 'x');
    text += "\n";
    ssize_t written = write(fd, text.data(), text.size());
    (void)written;
    close(fd);
  });
  RunResult r = Run({fifo, "/DETAILS:OFF"});
  writer.join();
  EXPECT_EQ(TotalLine(r.Out), " Total:       100001 chars, with        1 LF's ");
  EXPECT_EQ(r.ExitCode, 0);
}

TEST_F(Faults, ClosedStandardOutput) {
  RunSpec setup;
  setup.Args = {input_};
  setup.CloseStdout = true;
  EXPECT_EQ(RunProgram(setup).ExitCode, 9);  // EBADF: the report could not be written

  // A report file does not take the closed descriptor's place.
  setup.Args = {input_, dir_ + "/report.txt"};
  EXPECT_EQ(RunProgram(setup).ExitCode, 0);
  EXPECT_NE(Read(dir_ + "/report.txt").find(" Total:           10 chars"), std::string::npos);
}

TEST_F(Faults, CtrlCWhileTheCensusWaitsForInput) {
  RunSpec setup;
  setup.Args = {"/DETAILS:OFF"};
  setup.Stdin = std::string(50000, 'a');
  setup.KeepStdinOpen = true;
  setup.SignalAfterSeconds = 0.5;
  RunResult r = RunProgram(setup);
  EXPECT_EQ(r.Err, "^C\r\n");
  EXPECT_EQ(r.ExitCode, 255);
}

TEST_F(Faults, CtrlCWhileTheReportFifoWaitsForAReader) {
  std::string fifo = dir_ + "/report-fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  RunSpec setup;
  setup.Args = {input_, fifo};
  setup.SignalAfterSeconds = 0.5;
  setup.TimeoutSeconds = 10;
  RunResult r = RunProgram(setup);
  EXPECT_EQ(r.Err, "^C\r\n");
  EXPECT_EQ(r.ExitCode, 255);
}

TEST_F(Faults, ArgumentExtremes) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string errPrefix;
    int exitCode;
  };
  std::string longName(5000, 'n');
  std::vector<std::string> manyOptions(3000, "/T");
  manyOptions.insert(manyOptions.begin(), input_);
  std::vector<std::string> manyPositionals(3000, input_);
  const Case cases[] = {
      {"long name", {longName}, "Parameters: File not known, parameter: nnnn", 2},
      {"long option", {"/" + longName}, "Parameters:  Option not found:  /nnnn", 2},
      {"many options", manyOptions, "", 0},
      {"many positionals", manyPositionals, "Parameters: Too many parameters\r\n", 2},
      {"control bytes", {std::string("\x01\x1b[2J\xff\xfe")}, "Parameters: File not known", 2},
      {"control option", {std::string("/\x1b\xff")}, "Parameters:  Option not found:  /\x1b\xff", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunResult r = Run(c.args);
    EXPECT_EQ(r.Err.substr(0, c.errPrefix.size()), c.errPrefix);
    EXPECT_EQ(r.ExitCode, c.exitCode);
  }
}

TEST_F(Faults, HugeEnvironmentAndHelpDir) {
  RunSpec setup;
  for (int i = 0; i < 5000; ++i) setup.Environment.push_back("VAR" + std::to_string(i) + "=value");
  std::string helpDir;
  while (helpDir.size() < 8000) helpDir += "/very-long-directory-name";
  setup.Environment.push_back("HELPDIR=" + helpDir + "/");
  RunResult r = RunProgram(setup);
  // The value is used whole: a name too long for the system is no help file,
  // and the message names the program, not a piece of the directory.
  EXPECT_EQ(r.Err, "No help available for command quilven. Press <RETURN>\r\n");
  EXPECT_EQ(r.ExitCode, 1);

  setup.Args = {input_, "/D:OFF"};
  r = RunProgram(setup);
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(TotalLine(r.Out), " Total:           10 chars, with        2 LF's ");
}

// A directory beyond 255 characters holds the help file; cut there, its
// value would name another directory.
TEST_F(Faults, LongHelpDirIsUsedWhole) {
  std::string helpDir = dir_;
  while (helpDir.size() < 400) helpDir += "/directory-of-help-files";
  fs::create_directories(helpDir);
  Write(helpDir + "/quilven.HLP", "Found whole\r\n");
  RunSpec setup;
  setup.Environment = {"HELPDIR=" + helpDir + "/"};
  RunResult r = RunProgram(setup);
  EXPECT_EQ(r.Err, "");
  EXPECT_EQ(r.Out, "Found whole\r\n");
  EXPECT_EQ(r.ExitCode, 0);
}

}  // namespace
