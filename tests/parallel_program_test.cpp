// The built program with workers: QUILVEN_THREADS, a large file counted in
// parallel to the same report as on one thread, and the progress line on a
// terminal's standard error.
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/census_support.h"
#include "tests/help_vterm.h"
#include "tests/program_runner.h"

namespace {

using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::RunSpec;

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
  for (const char* value : {"0", "257", "", "two", "-3", "8 "}) {
    SCOPED_TRACE(value);
    RunResult o = RunProgram(WithThreads({input, report}, value));
    EXPECT_EQ(o.ExitCode, 2);
    EXPECT_EQ(o.Out, "");
    EXPECT_EQ(o.Err, std::string("QUILVEN_THREADS must be a whole number from 1 to 256, not \"") +
                         value + "\"\r\n");
    EXPECT_NE(::access(report.c_str(), F_OK), 0) << "the report file was created";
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
  int master = -1, slave = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) return result;
  int feed[2];
  if (::pipe(feed) != 0) return result;
  pid_t pid = ::fork();
  if (pid == 0) {
    int out = ::open(report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(feed[0], 0);
    ::dup2(out, 1);
    ::dup2(slave, 2);
    ::close(feed[1]);
    ::close(master);
    char* argv[] = {const_cast<char*>(QUILVEN_BINARY), const_cast<char*>("/D:OFF"), nullptr};
    char* envp[] = {const_cast<char*>("TERM=xterm"), nullptr};
    ::execve(QUILVEN_BINARY, argv, envp);
    ::_exit(127);
  }
  ::close(feed[0]);
  ::close(slave);
  vt::Terminal term = vt::Open(25, 80);
  auto pump = [&](int ms) {
    pollfd p{master, POLLIN, 0};
    while (::poll(&p, 1, ms) > 0 && (p.revents & POLLIN)) {
      char buffer[4096];
      ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) return;
      vt::Feed(term, std::string_view(buffer, static_cast<size_t>(n)));
      std::string row = vt::RowText(term, 1);
      if (row.size() > result.Screen.size()) result.Screen = row;
      ms = 0;
    }
  };
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::string piece(1000, 'x');
  while (std::chrono::steady_clock::now() < end) {
    (void)!::write(feed[1], piece.data(), piece.size());
    pump(50);
  }
  ::close(feed[1]);
  int status = 0;
  for (int i = 0; i < 200 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) pump(50);
  pump(50);
  if (::waitpid(pid, &status, WNOHANG) == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.FinalRow = vt::RowText(term, 1);
  VTermPos cursor{};
  vterm_state_get_cursorpos(vterm_obtain_state(term.Vt), &cursor);
  result.CursorColumn = cursor.col;
  vt::Close(term);
  ::close(master);
  result.Report = censustest::ReadFileBytes(report);
  return result;
}

TEST(WorkersProgram, ProgressLineOnATerminalIsShownThenErased) {
  censustest::ScratchDir dir;
  SlowPipeRun run = FeedSlowly(dir.File("report.txt"), 2.0);
  EXPECT_EQ(run.ExitCode, 0);
  // A pipe: bytes and a rate, no size and no percentage.
  EXPECT_NE(run.Screen.find(" bytes counted, "), std::string::npos) << run.Screen;
  EXPECT_NE(run.Screen.find("/s"), std::string::npos) << run.Screen;
  EXPECT_EQ(run.Screen.find('%'), std::string::npos) << run.Screen;
  EXPECT_EQ(run.FinalRow, "");
  EXPECT_EQ(run.CursorColumn, 0);
  EXPECT_NE(run.Report.find(" chars, with"), std::string::npos);
}

TEST(WorkersProgram, NoProgressLineWhenStandardErrorIsNoTerminal) {
  RunSpec run;
  run.Args = {"/D:OFF"};
  run.Stdin = std::string(300000, 'x');
  run.KeepStdinOpen = true;
  run.SignalAfterSeconds = 1.6;  // past the time the line would appear
  RunResult o = RunProgram(run);
  EXPECT_EQ(o.ExitCode, 255);
  EXPECT_EQ(o.Err, "^C\r\n");
}

}  // namespace
