// The built program with workers: QUILVEN_THREADS, a large file counted in
// parallel to the same report as on one thread, and the progress line on a
// terminal's standard error.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/census_support.h"
#include "tests/program_runner.h"
#include "tests/pty_launcher.h"
#include "tests/whole_file.h"

namespace {

using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::RunSpec;
using namespace std::chrono_literals;

RunSpec WithThreads(std::vector<std::string> args, std::string threads) {
  RunSpec run;
  run.Args = std::move(args);
  run.StdinPath = "/dev/null";
  run.Environment = {"QUILVEN_THREADS=" + threads};
  return run;
}

// The report without its first line, which holds the date and time.
std::string WithoutDateLine(const std::string& report) {
  return report.substr(report.find("\r\n") + 2);
}

TEST(WorkersProgram, WrongThreadCountIsOneLineAndExit2BeforeAnyFile) {
  censustest::ScratchDir dir;
  std::string input = dir.File("in.txt"), report = dir.File("report.txt");
  censustest::WriteFileBytes(input, "abc\r\n");
  for (const char* value : {"0", "257", "two", "-3", "8 "}) {
    SCOPED_TRACE(value);
    RunResult o = RunProgram(WithThreads({input, report}, value));
    EXPECT_EQ(o.ExitCode, 2);
    EXPECT_EQ(o.Out, "");
    EXPECT_EQ(o.Err, std::string("QUILVEN_THREADS must be a whole number from 1 to 256, not \"") +
                         value + "\"\r\n");
    EXPECT_NE(::access(report.c_str(), F_OK), 0) << "the report file was created";
  }
}

// An empty value is no value, as an empty HELPDIR is none; zeros in front
// are read as in any whole number.
TEST(WorkersProgram, EmptyThreadCountIsUnsetAndLeadingZerosCountForNothing) {
  censustest::ScratchDir dir;
  std::string input = dir.File("in.txt");
  censustest::WriteFileBytes(input, "abc\r\n");
  RunResult plain = RunProgram(WithThreads({input, "/D:OFF"}, "1"));
  ASSERT_EQ(plain.ExitCode, 0);
  for (const char* value : {"", "0004", "04", "0000000000000000000000000008"}) {
    SCOPED_TRACE(value);
    RunResult o = RunProgram(WithThreads({input, "/D:OFF"}, value));
    EXPECT_EQ(o.ExitCode, 0);
    EXPECT_EQ(o.Err, "");
    EXPECT_EQ(WithoutDateLine(o.Out), WithoutDateLine(plain.Out));
  }
}

TEST(WorkersProgram, LargeFileGivesTheSameReportOnAnyNumberOfWorkers) {
  censustest::ScratchDir dir;
  std::string input = dir.File("big.txt");
  std::mt19937 random(7);
  const char alphabet[] = "ab \r\n\x1b\x1b\x1a\xe6";
  std::string bytes(24 << 20, 'a');
  for (char& c : bytes) c = alphabet[random() % (sizeof alphabet - 1)];
  censustest::WriteFileBytes(input, bytes);
  for (const char* sub : {"/S:OFF", "/S"}) {
    SCOPED_TRACE(sub);
    RunResult one = RunProgram(WithThreads({input, "/E", "/T", sub}, "1"));
    ASSERT_EQ(one.ExitCode, 0) << one.Err;
    for (const char* threads : {"2", "7", "64"}) {
      RunResult many = RunProgram(WithThreads({input, "/E", "/T", sub}, threads));
      EXPECT_EQ(many.ExitCode, 0) << many.Err;
      EXPECT_EQ(WithoutDateLine(many.Out), WithoutDateLine(one.Out)) << threads << " workers";
      EXPECT_EQ(many.Err, "");
    }
  }
}

// The program with standard error on a pseudo-terminal, standard input a
// pipe that the test feeds slowly, and the report in a file.
struct SlowPipeRun {
  std::string Screen;      // the terminal's first row at its fullest
  std::string FinalRow;    // the first row once the program ended
  int CursorColumn = -1;   // from 0, once the program ended
  std::string Report;
  int ExitCode = -1;
};

SlowPipeRun FeedSlowly(const std::string& report, double seconds) {
  SlowPipeRun result;
  testing_support::Pty pty = testing_support::OpenPty(25, 80);
  if (pty.Master < 0) return result;
  testing_support::PtyLaunch launch;
  launch.Args = {"/D:OFF"};
  // The line is drawn only in the terminal's foreground process group,
  // which a terminal that is not the controlling one does not tell.
  launch.Session = testing_support::SessionKind::ControllingTerminal;
  launch.Stdin = testing_support::Stream::Pipe;
  launch.StdoutPath = report;
  launch.Stderr = testing_support::Stream::Terminal;
  testing_support::Launched program = testing_support::Launch(pty, launch);
  vt::Terminal term = vt::Open(25, 80);
  auto pump = [&](int ms) {
    testing_support::FeedArriving(pty.Master, term, ms, 0, [&] {
      std::string row = vt::RowText(term, 1);
      if (row.size() > result.Screen.size()) result.Screen = row;
    });
  };
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::string piece(1000, 'x');
  while (std::chrono::steady_clock::now() < end) {
    (void)!::write(program.In, piece.data(), piece.size());
    pump(50);
  }
  ::close(program.In);
  std::optional<int> status = testing_support::WaitForEnd(program.Pid, 10s, [&] { pump(50); });
  pump(50);
  if (!status) status = testing_support::KillAndReap(program.Pid);
  result.ExitCode = testing_support::ExitCodeOf(*status);
  result.FinalRow = vt::RowText(term, 1);
  result.CursorColumn = vt::Cursor(term).first - 1;
  vt::Close(term);
  testing_support::ClosePty(pty);
  result.Report = testing_support::ReadWholeFile(report);
  return result;
}

TEST(WorkersProgram, ProgressLineOnATerminalIsShownThenErased) {
  censustest::ScratchDir dir;
  SlowPipeRun run = FeedSlowly(dir.File("report.txt"), 2.0);
  EXPECT_EQ(run.ExitCode, 0);
  // A pipe: bytes and a rate, no size and no percentage.
  EXPECT_NE(run.Screen.find(" kB counted, "), std::string::npos) << run.Screen;
  EXPECT_NE(run.Screen.find(" kB/s"), std::string::npos) << run.Screen;
  EXPECT_EQ(run.Screen.find('%'), std::string::npos) << run.Screen;
  EXPECT_EQ(run.FinalRow, "");
  EXPECT_EQ(run.CursorColumn, 0);
  EXPECT_NE(run.Report.find(" chars, with"), std::string::npos);
}

// A slow writer, so that reads come back after the line's first second:
// with standard error not a terminal, nothing of the line is written.
TEST(WorkersProgram, NoProgressLineWhenStandardErrorIsNoTerminal) {
  testing_support::Pty unused;
  testing_support::PtyLaunch launch;
  launch.Args = {"/D:OFF"};
  launch.Session = testing_support::SessionKind::NoControllingTerminal;
  launch.Stdin = testing_support::Stream::Pipe;
  launch.Stdout = testing_support::Stream::Pipe;
  launch.Stderr = testing_support::Stream::Pipe;
  testing_support::Launched program = testing_support::Launch(unused, launch);
  std::string piece(1000, 'x');
  auto end = std::chrono::steady_clock::now() + 1600ms;
  while (std::chrono::steady_clock::now() < end) {
    (void)!::write(program.In, piece.data(), piece.size());
    std::this_thread::sleep_for(50ms);
  }
  ::close(program.In);
  std::optional<int> status = testing_support::WaitForEnd(program.Pid, 10s);
  if (!status) status = testing_support::KillAndReap(program.Pid);
  EXPECT_EQ(testing_support::ExitCodeOf(*status), 0);
  EXPECT_EQ(testing_support::ReadArriving(program.Err, 100, 50), "");
  EXPECT_NE(testing_support::ReadArriving(program.Out, 100, 50).find(" chars, with"), std::string::npos);
  ::close(program.Err);
  ::close(program.Out);
}

}  // namespace
