// The program among other Unix processes, as a shell script meets it: FIFOs
// whose writer came first, signals its caller chose to ignore, standard
// descriptors closed at start, a command line of megabytes, a current
// directory that has been removed. Each row is a bash command line run in a
// fresh directory with a time bound, so that a hang fails its row.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "tests/program_runner.h"
#include "tests/scratch_dir.h"
#include "tests/whole_file.h"

namespace fs = std::filesystem;

namespace {

struct ShellResult {
  int ExitCode = -1;
  bool TimedOut = false;
  std::string Out, Err;
};

// Runs the command with bash in dir, Q naming the program and T the
// directory. Output goes to files, so that a process left in the background
// cannot hold the test up; the whole process group is killed at the end.
ShellResult RunShell(const std::string& command, const std::string& dir, int timeoutSeconds) {
  std::string outPath = dir + "/.out", errPath = dir + "/.err";
  pid_t pid = fork();
  if (pid == 0) {
    setsid();  // no controlling terminal, and a process group of its own
    int in = open("/dev/null", O_RDONLY);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    for (int fd : {in, out, err}) close(fd);
    signal(SIGINT, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    setenv("Q", testing_support::ProgramPath().c_str(), 1);
    setenv("T", dir.c_str(), 1);
    execl("/bin/bash", "bash", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ShellResult result;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      result.TimedOut = true;
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(-pid, SIGKILL);  // whatever the command left running
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.Out = testing_support::ReadWholeFile(outPath);
  result.Err = testing_support::ReadWholeFile(errPath);
  return result;
}

struct Row {
  const char* Name;
  const char* Command;
  const char* Out;            // what standard output must be exactly
  const char* Err = "";       // what standard error must be exactly; nullptr: anything
  int TimeoutSeconds = 10;
};

// in.txt holds "Hello\r\n", 7 bytes.
const Row Rows[] = {
    // An existence test that opened the FIFO let the writer in and threw
    // its data away with the pipe; the real open then waited for ever. The
    // options after the name give the writer time to finish in between.
    {"FifoWhoseWriterCameFirst",
     "mkfifo p; printf 'hello\\r\\n' > p & sleep 0.2; o=$(printf '/E%.0s' $(seq 60000));"
     " \"$Q\" p $o $o /D:OFF | grep -o ' 7 chars'",
     " 7 chars\n"},
    {"FifoWhoseWriterCameFirstWithMuch",
     "mkfifo p; (yes | head -c 100000 > p) & sleep 0.2; o=$(printf '/E%.0s' $(seq 60000));"
     " \"$Q\" p $o $o /D:OFF | grep -o '100000 chars'",
     "100000 chars\n"},
    // A script's background job ignores SIGINT; Ctrl-C must not end it.
    {"IgnoredSigintStaysIgnored",
     "bash -c 'trap \"\" INT; exec \"$Q\" /dev/zero r.txt' & pid=$!; sleep 0.3;"
     " kill -INT $pid; sleep 0.3; kill -0 $pid && echo alive; kill $pid; wait $pid; echo rc=$?",
     "alive\nrc=143\n"},
    {"SigintNotIgnoredEndsTheCensus",
     "set -m; \"$Q\" /dev/zero r.txt & pid=$!; sleep 0.3; kill -INT $pid; sleep 0.5;"
     " kill -KILL $pid 2>/dev/null; wait $pid; echo rc=$?",
     "rc=255\n", nullptr},
    // A descriptor closed at start: its names name no file, as for cat.
    {"ClosedStdoutByName", "\"$Q\" in.txt /dev/stdout >&-; echo rc=$?", "rc=2\n",
     "Runtime error 002 at create report file.\r\n"},
    {"ClosedStdoutByFdName", "\"$Q\" in.txt /dev/fd/1 >&-; echo rc=$?", "rc=2\n",
     "Runtime error 002 at create report file.\r\n"},
    {"ClosedStdoutByProcName", "\"$Q\" in.txt /proc/self/fd/1 >&-; echo rc=$?", "rc=2\n",
     "Runtime error 002 at create report file.\r\n"},
    {"ClosedStdinByName", "\"$Q\" /dev/stdin /D:OFF <&-; echo rc=$?", "rc=2\n",
     "Parameters: File not known, parameter: /dev/stdin\r\n"},
    {"ClosedStdinByLink", "ln -s /dev/fd/0 link; \"$Q\" link /D:OFF <&-; echo rc=$?", "rc=2\n",
     "Parameters: File not known, parameter: link\r\n"},
    {"ClosedStderrByName", "\"$Q\" in.txt /dev/stderr 2>&- >/dev/null; echo rc=$?", "rc=2\n"},
    {"ClosedStdoutReportIsAnError", "\"$Q\" in.txt >&-; echo rc=$?", "rc=9\n",
     "Runtime error 009 at write report.\r\n"},
    {"ClosedStdinCensusIsAnError", "\"$Q\" /D:OFF <&- >/dev/null 2>&1; echo rc=$?", "rc=9\n"},
    {"OpenStandardDescriptorsByName",
     "\"$Q\" /dev/stdin /D:OFF < in.txt | grep -o ' 7 chars';"
     " \"$Q\" in.txt /dev/stdout /D:OFF 2>&- | grep -o ' 7 chars';"
     " \"$Q\" /dev/null /D:OFF <&- | grep -o ' 0 chars'",
     " 7 chars\n 7 chars\n 0 chars\n"},
    // Eight arguments of 60,000 options each; parsing them took seconds
    // when the rest of the text was copied for every option.
    {"MegabyteOfOptions",
     "o=$(printf '/E%.0s' $(seq 60000)); \"$Q\" in.txt $o $o $o $o $o $o $o $o /D:OFF"
     " | grep -o ' 7 chars'",
     " 7 chars\n", "", 5},
    // The header's path comes from the file opened; nothing is lost.
    {"RemovedCurrentDirectory",
     "P=$(pwd -P); mkdir gone; cd gone; rmdir ../gone; \"$Q\" ../in.txt ../r.txt; echo rc=$?;"
     " [ \"$(sed -n 2p ../r.txt)\" = \"    In file: $P/in.txt\"$'\\r' ] && echo header;"
     " grep -o ' 7 chars' ../r.txt",
     "rc=0\nheader\n 7 chars\n"},
    // ".." after a symbolic link: the header names the file that was read;
    // a link that no ".." follows stays as typed.
    {"HeaderPathThroughALink",
     "P=$(pwd -P); mkdir -p real/inner work; printf x > real/x.txt; printf y > real/inner/y.txt;"
     " ln -s ../real/inner work/L; cd work;"
     " [ \"$(\"$Q\" L/../x.txt /D:OFF | sed -n 2p)\" = \"    In file: $P/real/x.txt\"$'\\r' ] && echo dotdot;"
     " [ \"$(\"$Q\" L/y.txt /D:OFF | sed -n 2p)\" = \"    In file: $P/work/L/y.txt\"$'\\r' ] && echo typed",
     "dotdot\ntyped\n"},
    {"RemovedCurrentDirectoryStandardInput",
     "mkdir gone; cd gone; rmdir ../gone; \"$Q\" /D:OFF < ../in.txt | sed -n 2p",
     "    In file: \r\n"},
    // The stream census ending at its SUB without waiting for more is
    // CensusProgram.SubStopOnAStreamWaitsForNothingMore.
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.Name; }

class UnixProcess : public ::testing::TestWithParam<Row> {
 protected:
  void SetUp() override {
    std::ofstream(dir_ + "/in.txt", std::ios::binary) << "Hello\r\n";
  }
  testing_support::ScratchDir scratch_;
  std::string dir_ = scratch_.Path;
};

TEST_P(UnixProcess, EndsAsATrustedToolWould) {
  const Row& row = GetParam();
  SCOPED_TRACE(row.Command);
  ShellResult r = RunShell(row.Command, dir_, row.TimeoutSeconds);
  ASSERT_FALSE(r.TimedOut) << "still running after " << row.TimeoutSeconds << " s";
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.Out, row.Out);
  if (row.Err != nullptr) {
    EXPECT_EQ(r.Err, row.Err);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, UnixProcess, ::testing::ValuesIn(Rows),
                         [](const auto& row) { return std::string(row.param.Name); });

}  // namespace
