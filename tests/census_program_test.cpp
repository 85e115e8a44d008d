// The built program, run with a command line as a user runs it: the report
// on standard output or in a file, standard input as a pipe, a report that
// cannot be stored, and (on request) an input beyond 4 GiB.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "tests/census_support.h"
#include "tests/program_runner.h"
#include "tests/whole_file.h"

namespace {

using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::RunSpec;

// Standard input is the empty /dev/null unless a test says otherwise.
RunSpec WithArgs(std::vector<std::string> args) {
  RunSpec run;
  run.Args = std::move(args);
  run.StdinPath = "/dev/null";
  return run;
}

RunSpec InDirectory(std::vector<std::string> args, std::string directory) {
  RunSpec run = WithArgs(std::move(args));
  run.WorkingDirectory = std::move(directory);
  return run;
}

RunSpec FedBy(std::vector<std::string> args, std::string bytes) {
  RunSpec run = WithArgs(std::move(args));
  run.StdinPath.clear();
  run.Stdin = std::move(bytes);
  return run;
}

RunSpec WritingTo(std::vector<std::string> args, std::string stdoutPath) {
  RunSpec run = WithArgs(std::move(args));
  run.StdoutPath = std::move(stdoutPath);
  return run;
}

std::string RealPath(const std::string& path) {
  char buffer[PATH_MAX];
  return ::realpath(path.c_str(), buffer) != nullptr ? buffer : path;
}

// Splits a report into its header's input path and its body, checking the
// first header line by its form.
void SplitReport(const std::string& report, std::string& path, std::string& body) {
  const std::string inFile = "    In file: ";
  size_t end1 = report.find("\r\n");
  ASSERT_NE(end1, std::string::npos) << report;
  EXPECT_TRUE(censustest::MatchesForm(report.substr(0, end1), censustest::HeaderLineForm)) << report;
  size_t end2 = report.find("\r\n", end1 + 2);
  ASSERT_NE(end2, std::string::npos) << report;
  std::string line2 = report.substr(end1 + 2, end2 - end1 - 2);
  ASSERT_EQ(line2.substr(0, inFile.size()), inFile) << report;
  path = line2.substr(inFile.size());
  body = report.substr(end2 + 2);
}

using censustest::Lines;

TEST(CensusProgram, SmallLetterByteForByte) {
  censustest::ScratchDir dir;
  std::string input = dir.File("Example.TXT");
  censustest::WriteFileBytes(input, censustest::WorkedExampleInput);
  std::string expectedPath = RealPath(dir.Path) + "/Example.TXT";

  struct Form {
    std::vector<std::string> Args;
    const std::string* Body;
  };
  const Form forms[] = {
      {{"Example.TXT", "/E"}, &censustest::WorkedExampleBody},
      {{"/ESCLIST:ON", "Example.TXT", "/DETAILS"}, &censustest::WorkedExampleBody},
      {{"Example.TXT", "/E/T"}, &censustest::WorkedExampleBodyWithTotal},
      {{"./sub/../Example.TXT", "/T", "/E"}, &censustest::WorkedExampleBodyWithTotal},
  };
  ASSERT_EQ(::mkdir(dir.File("sub").c_str(), 0700), 0);
  for (const Form& f : forms) {
    RunResult o = RunProgram(InDirectory(f.Args, dir.Path));
    SCOPED_TRACE(f.Args[0] + " " + f.Args[1]);
    EXPECT_EQ(o.ExitCode, 0) << o.Err;
    EXPECT_EQ(o.Err, "");
    std::string path, body;
    SplitReport(o.Out, path, body);
    EXPECT_EQ(path, expectedPath);
    EXPECT_EQ(body, *f.Body);
  }
}

TEST(CensusProgram, ReportFileReceivesTheWholeReport) {
  censustest::ScratchDir dir;
  std::string input = dir.File("in.txt");
  censustest::WriteFileBytes(input, censustest::WorkedExampleInput);
  censustest::WriteFileBytes(dir.File("Report.txt"), std::string(100000, 'o'));  // truncated
  RunResult o = RunProgram(WithArgs({input, dir.File("Report.txt"), "/E"}));
  EXPECT_EQ(o.ExitCode, 0) << o.Err;
  EXPECT_EQ(o.Out, "");
  std::string path, body;
  SplitReport(testing_support::ReadWholeFile(dir.File("Report.txt")), path, body);
  EXPECT_EQ(path, input);
  EXPECT_EQ(body, censustest::WorkedExampleBody);
}

TEST(CensusProgram, PipeOnStandardInputIsCountedWhole) {
  // Three and a half blocks, arriving in uneven pieces.
  std::string bytes;
  for (int i = 0; i < 71680; ++i) bytes += (i % 64 == 63) ? '\n' : static_cast<char>('a' + i % 26);
  RunResult o = RunProgram(FedBy({"/DETAILS:OFF"}, bytes));
  EXPECT_EQ(o.ExitCode, 0) << o.Err;
  std::string path, body;
  SplitReport(o.Out, path, body);
  std::string cwd = RealPath(".");
  EXPECT_EQ(path, cwd == "/" ? "/" : cwd + "/");
  EXPECT_EQ(body, Lines({"",
                         " Total:        71680 chars, with     1120 LF's ",
                         " Min, mean and max line length:       63      64.00      63",
                         " Found 0 CR-LF combinations "}));
}

TEST(CensusProgram, ReportThatCannotBeStoredEndsWithError101) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  censustest::ScratchDir dir;
  std::string input = dir.File("in.txt");
  // A small report fails only at the last write, when the stream is closed;
  // a long one (every byte value, with partners) while it is written.
  std::string every;
  for (int i = 0; i < 256; ++i) every += static_cast<char>(i);
  for (const std::string& bytes : {censustest::WorkedExampleInput, every}) {
    censustest::WriteFileBytes(input, bytes);
    RunResult o = RunProgram(WithArgs({input, "/dev/full", "/T"}));
    EXPECT_EQ(o.ExitCode, 101);
    EXPECT_EQ(o.Out, "");
    EXPECT_EQ(o.Err, "Runtime error 101 at write report.\r\n");
    // Standard output itself full: the line still reaches standard error.
    RunResult direct = RunProgram(WritingTo({input, "/T"}, "/dev/full"));
    EXPECT_EQ(direct.ExitCode, 101);
    EXPECT_EQ(direct.Err, "Runtime error 101 at write report.\r\n");
  }
}

TEST(CensusProgram, ReadFailureIsFatalNotAnEmptyCount) {
  RunSpec run = WithArgs({"/T"});
  run.CloseStdin = true;  // reading it fails with EBADF
  RunResult o = RunProgram(run);
  EXPECT_EQ(o.ExitCode, EBADF);
  EXPECT_EQ(o.Out, "");
  EXPECT_EQ(o.Err, "Runtime error 009 at read input.\r\n");
}

// Ctrl-C while the census waits for a pipe ends the program at once.
TEST(CensusProgram, BreakWhileWaitingForInput) {
  // The runner gives the program no controlling terminal: it writes "^C"
  // to standard error.
  RunSpec run = FedBy({"/DETAILS:OFF"}, "abc");
  run.KeepStdinOpen = true;
  // Once the program has taken the bytes it is up and waiting for more.
  run.SignalAfterSeconds = 0.05;
  run.Signal = SIGINT;
  RunResult o = RunProgram(run);
  ASSERT_EQ(o.EndSignal, 0);  // it ended by itself
  EXPECT_EQ(o.ExitCode, 255);
  EXPECT_EQ(o.Out, "");  // nothing was counted or reported
}

// A stream is counted as its bytes arrive: with /S the census ends at the
// SUB, while the writer still holds the pipe open and sends nothing more.
TEST(CensusProgram, SubStopOnAStreamWaitsForNothingMore) {
  RunSpec run = FedBy({"/S", "/D:OFF"}, "ab\x1a\r\n");
  run.KeepStdinOpen = true;
  run.TimeoutSeconds = 5;  // a census that waits for more fails here
  RunResult o = RunProgram(run);
  ASSERT_EQ(o.EndSignal, 0) << "still waiting for input after the SUB";
  EXPECT_EQ(o.ExitCode, 0) << o.Err;
  std::string path, body;
  SplitReport(o.Out, path, body);
  EXPECT_EQ(body, Lines({"", " Total:            3 chars, with        0 LF's "}));
}

// The SUB in a later read of the stream than its first: the census ends
// there too, with the FIFO's writer still holding it open.
TEST(CensusProgram, SubStopInALaterReadOfAStream) {
  censustest::ScratchDir dir;
  std::string fifo = dir.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    // Opened once the program reads it, never waiting for a reader that
    // does not come.
    int fd;
    while ((fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
      if (errno != ENXIO || done) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    (void)!::write(fd, "ab\r\n", 4);
    // The first piece taken by the program before the second is sent.
    int unread = 1;
    for (int k = 0; k < 500 && unread > 0 && ::ioctl(fd, FIONREAD, &unread) == 0; ++k)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    (void)!::write(fd, "c\x1a" "d\n", 4);
    while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::close(fd);
  });
  RunSpec run = WithArgs({fifo, "/S", "/D:OFF"});
  run.TimeoutSeconds = 5;  // a census that waits for more fails here
  RunResult o = RunProgram(run);
  done = true;
  writer.join();
  ASSERT_EQ(o.EndSignal, 0) << "still waiting for input after the SUB";
  EXPECT_EQ(o.ExitCode, 0) << o.Err;
  std::string path, body;
  SplitReport(o.Out, path, body);
  // Up to the SUB and with it, nothing of the "d\n" after it.
  EXPECT_NE(body.find(Lines({" Total:            6 chars, with        1 LF's "})), std::string::npos) << body;
}

// An input beyond 4 GiB: a sparse file of 2^32 NUL bytes followed by
// CR LF A CR LF. Reading it takes a while, so it runs only on request:
// QUILVEN_BIG_TESTS=1.
TEST(CensusProgram, InputBeyondFourGiB) {
  const char* wanted = std::getenv("QUILVEN_BIG_TESTS");
  if (wanted == nullptr || std::string(wanted) != "1") GTEST_SKIP() << "set QUILVEN_BIG_TESTS=1";
  censustest::ScratchDir dir;
  std::string input = dir.File("big.bin");
  const off_t zeros = off_t{1} << 32;
  int fd = ::open(input.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, zeros), 0);
  ASSERT_EQ(::pwrite(fd, "\r\nA\r\n", 5, zeros), 5);
  ::close(fd);
  RunSpec run = WithArgs({input, "/E"});
  run.TimeoutSeconds = 600;  // a slow disk is no fault of the program
  RunResult o = RunProgram(run);
  EXPECT_EQ(o.ExitCode, 0) << o.Err;
  std::string path, body;
  SplitReport(o.Out, path, body);
  std::cout << body;
  EXPECT_EQ(body, Lines({"00   0 NUL4294967296",
                         "0A  10 LF        2",
                         "0D  13 CR        2",
                         "41  65 A         1",
                         "",
                         " Total:   4294967301 chars, with        2 LF's ",
                         " Min, mean and max line length:        22147483650.504294967297",
                         " Found 2 CR-LF combinations "}));
}

}  // namespace
