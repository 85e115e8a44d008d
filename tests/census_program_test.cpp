// The built program, run with a command line as a user runs it: the report
// on standard output or in a file, standard input as a pipe, a report that
// cannot be stored, and (on request) an input beyond 4 GiB.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <csignal>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "tests/census_support.h"

namespace {

struct Outcome {
  int ExitCode = -1;
  std::string Out;
  std::string Err;
};

struct RunSetup {
  std::vector<std::string> Args;
  std::string Directory;                // empty: the test's own
  bool StdinClosed = false;
  const std::string* PipeIn = nullptr;  // bytes fed through a pipe; else /dev/null
  std::string Stdout;                   // empty: captured
};

RunSetup WithArgs(std::vector<std::string> args) {
  RunSetup run;
  run.Args = std::move(args);
  return run;
}

RunSetup InDirectory(std::vector<std::string> args, std::string directory) {
  RunSetup run = WithArgs(std::move(args));
  run.Directory = std::move(directory);
  return run;
}

RunSetup FedBy(std::vector<std::string> args, const std::string& bytes) {
  RunSetup run = WithArgs(std::move(args));
  run.PipeIn = &bytes;
  return run;
}

RunSetup WritingTo(std::vector<std::string> args, std::string stdoutPath) {
  RunSetup run = WithArgs(std::move(args));
  run.Stdout = std::move(stdoutPath);
  return run;
}

Outcome RunQuilven(const RunSetup& run) {
  censustest::ScratchDir capture;
  std::string outPath = run.Stdout.empty() ? capture.File("out") : run.Stdout;
  std::string errPath = capture.File("err");
  int feed[2] = {-1, -1};
  if (run.PipeIn != nullptr && ::pipe(feed) != 0) ADD_FAILURE() << "pipe";
  pid_t pid = ::fork();
  if (pid == 0) {
    int in = run.PipeIn != nullptr ? feed[0] : ::open("/dev/null", O_RDONLY);
    int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in, 0);
    if (run.StdinClosed) ::close(0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (run.PipeIn != nullptr) ::close(feed[1]);
    if (!run.Directory.empty() && ::chdir(run.Directory.c_str()) != 0) ::_exit(126);
    std::vector<char*> argv{const_cast<char*>(QUILVEN_PROGRAM)};
    for (const std::string& a : run.Args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(QUILVEN_PROGRAM, argv.data());
    ::_exit(127);
  }
  if (run.PipeIn != nullptr) {
    ::close(feed[0]);
    // Uneven pieces, as a pipe delivers them; a program that ended early
    // gives EPIPE, which is no failure of the feeding.
    ::signal(SIGPIPE, SIG_IGN);
    const std::string& bytes = *run.PipeIn;
    for (size_t at = 0, k = 0; at < bytes.size(); ++k) {
      size_t n = std::min(bytes.size() - at, size_t{1} + (k * 7919) % 30000);
      ssize_t w = ::write(feed[1], bytes.data() + at, n);
      if (w <= 0) break;
      at += static_cast<size_t>(w);
    }
    ::close(feed[1]);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  Outcome o;
  o.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  o.Out = run.Stdout.empty() ? censustest::ReadFileBytes(outPath) : std::string();
  o.Err = censustest::ReadFileBytes(errPath);
  return o;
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

std::string Lines(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines) text += std::string(line) + "\r\n";
  return text;
}

const std::string SmallLetterInput = "Aa\r\n\x1b" "E\r\n";

const std::string SmallLetterEscList = Lines({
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

const std::string SmallLetterEscListTotal = Lines({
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

TEST(CensusProgram, SmallLetterByteForByte) {
  censustest::ScratchDir dir;
  std::string input = dir.File("Example.TXT");
  censustest::WriteFileBytes(input, SmallLetterInput);
  std::string expectedPath = RealPath(dir.Path) + "/Example.TXT";

  struct Form {
    std::vector<std::string> Args;
    const std::string* Body;
  };
  const Form forms[] = {
      {{"Example.TXT", "/E"}, &SmallLetterEscList},
      {{"/ESCLIST:ON", "Example.TXT", "/DETAILS"}, &SmallLetterEscList},
      {{"Example.TXT", "/E/T"}, &SmallLetterEscListTotal},
      {{"./sub/../Example.TXT", "/T", "/E"}, &SmallLetterEscListTotal},
  };
  ASSERT_EQ(::mkdir(dir.File("sub").c_str(), 0700), 0);
  for (const Form& f : forms) {
    Outcome o = RunQuilven(InDirectory(f.Args, dir.Path));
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
  censustest::WriteFileBytes(input, SmallLetterInput);
  censustest::WriteFileBytes(dir.File("Report.txt"), std::string(100000, 'o'));  // truncated
  Outcome o = RunQuilven(WithArgs({input, dir.File("Report.txt"), "/E"}));
  EXPECT_EQ(o.ExitCode, 0) << o.Err;
  EXPECT_EQ(o.Out, "");
  std::string path, body;
  SplitReport(censustest::ReadFileBytes(dir.File("Report.txt")), path, body);
  EXPECT_EQ(path, input);
  EXPECT_EQ(body, SmallLetterEscList);
}

TEST(CensusProgram, PipeOnStandardInputIsCountedWhole) {
  // Three and a half blocks, arriving in uneven pieces.
  std::string bytes;
  for (int i = 0; i < 71680; ++i) bytes += (i % 64 == 63) ? '\n' : static_cast<char>('a' + i % 26);
  Outcome o = RunQuilven(FedBy({"/DETAILS:OFF"}, bytes));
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
  for (const std::string& bytes : {SmallLetterInput, every}) {
    censustest::WriteFileBytes(input, bytes);
    Outcome o = RunQuilven(WithArgs({input, "/dev/full", "/T"}));
    EXPECT_EQ(o.ExitCode, 101);
    EXPECT_EQ(o.Out, "Runtime error 101 at write report.\r\n");
    // Standard output itself full: the message has nowhere to go, the exit
    // code still tells.
    Outcome direct = RunQuilven(WritingTo({input, "/T"}, "/dev/full"));
    EXPECT_EQ(direct.ExitCode, 101);
  }
}

TEST(CensusProgram, ReadFailureIsFatalNotAnEmptyCount) {
  RunSetup run = WithArgs({"/T"});
  run.StdinClosed = true;  // reading it fails with EBADF
  Outcome o = RunQuilven(run);
  EXPECT_EQ(o.ExitCode, EBADF);
  EXPECT_EQ(o.Out, "Runtime error 009 at read input.\r\n");
}

// Ctrl-C while the census waits for a pipe ends the program at once.
TEST(CensusProgram, BreakWhileWaitingForInput) {
  int feed[2];
  ASSERT_EQ(::pipe(feed), 0);
  censustest::ScratchDir capture;
  std::string out = capture.File("out");
  pid_t pid = ::fork();
  if (pid == 0) {
    int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int n = ::open("/dev/null", O_WRONLY);
    ::dup2(feed[0], 0);
    ::dup2(o, 1);
    ::dup2(n, 2);
    ::close(feed[1]);
    ::setsid();  // no controlling terminal: the program writes "^C" to stderr
    ::execl(QUILVEN_PROGRAM, QUILVEN_PROGRAM, "/DETAILS:OFF", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(feed[0]);
  ASSERT_EQ(::write(feed[1], "abc", 3), 3);
  // Once the program has taken the bytes it is up and waiting for more.
  for (int waited = 0; waited < 5000; waited += 5) {
    int pending = -1;
    if (::ioctl(feed[1], FIONREAD, &pending) == 0 && pending == 0) break;
    ::usleep(5000);
  }
  ::usleep(50000);
  ::kill(pid, SIGINT);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(feed[1]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255);
  EXPECT_EQ(censustest::ReadFileBytes(out), "");  // nothing was counted or reported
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
  Outcome o = RunQuilven(WithArgs({input, "/E"}));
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
