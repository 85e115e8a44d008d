/*
 * Starts a program on a pseudo-terminal and collects its output. A test calls OpenPty, then
 * Launch, which forks a child into a new session. The child either becomes the program through
 * ExecProgram or, for the two job kinds, stays as a small shell in RunAsJob that forks the program
 * once more. The test then holds the pipe ends and pids in Launched, reads through ReadArriving or
 * FeedArriving, ends with WaitForEnd or KillAndReap, and calls ClosePty last.
 */
#include "tests/pty_launcher.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/program_runner.h"

namespace testing_support {

Pty OpenPty(int rows, int columns, bool bytesAsWritten) {
  Pty pty;
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (::openpty(&pty.Master, &pty.Slave, nullptr, nullptr, &size) != 0) {
    ADD_FAILURE() << "openpty failed";
    pty.Master = pty.Slave = -1;
    return pty;
  }
  // With OPOST on, the terminal may turn a written "\n" into "\r\n" before the master reads it.
  // This precedes the read of ModeAtOpen, so the saved mode already includes the change.
  if (bytesAsWritten) {
    termios mode{};
    ::tcgetattr(pty.Slave, &mode);
    mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    ::tcsetattr(pty.Slave, TCSANOW, &mode);
  }
  ::tcgetattr(pty.Slave, &pty.ModeAtOpen);
  const char* name = ::ttyname(pty.Slave);
  pty.SlaveName = name != nullptr ? name : "";
  return pty;
}

void ClosePty(Pty& pty) {
  // Resetting each descriptor to -1 makes a second call harmless and keeps a reused number from
  // being closed.
  for (int* fd : {&pty.Master, &pty.Slave}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

namespace {

struct Pipe {
  int Read = -1, Write = -1;
};

// A stream that is not a pipe yields -1 at both ends, which the closing loops skip.
Pipe PipeFor(Stream stream) {
  int ends[2] = {-1, -1};
  if (stream == Stream::Pipe && ::pipe(ends) != 0) ADD_FAILURE() << "pipe failed";
  return {ends[0], ends[1]};
}

int OpenForWriting(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
}

// In the child: its streams in place, every other descriptor closed, the
// signals the test changed given back, then the program.
[[noreturn]] void ExecProgram(const Pty& pty, const PtyLaunch& launch, Pipe in, Pipe out, Pipe err) {
  int nullDevice = ::open("/dev/null", O_RDWR);
  auto source = [&](Stream stream, int pipeEnd) {
    switch (stream) {
      case Stream::Terminal: return pty.Slave;
      case Stream::Pipe: return pipeEnd;
      case Stream::NullDevice:
      case Stream::Closed: break;
    }
    return nullDevice;
  };
  // A closed stream gets the null device for now, so that the dup2 calls treat all three alike; it
  // is closed for real further down. A file path wins over the stream kind, even over Closed.
  int stdinFd = source(launch.Stdin, in.Read);
  int stdoutFd = launch.StdoutPath.empty() ? source(launch.Stdout, out.Write) : OpenForWriting(launch.StdoutPath);
  int stderrFd = launch.StderrPath.empty() ? source(launch.Stderr, err.Write) : OpenForWriting(launch.StderrPath);
  if (stdinFd < 0 || stdoutFd < 0 || stderrFd < 0) ::_exit(126);
  ::dup2(stdinFd, 0);
  ::dup2(stdoutFd, 1);
  ::dup2(stderrFd, 2);
  ::closefrom(3);
  if (launch.StdoutPath.empty() && launch.Stdout == Stream::Closed) ::close(1);
  if (launch.StderrPath.empty() && launch.Stderr == Stream::Closed) ::close(2);
  if (launch.Stdin == Stream::Closed) ::close(0);
  // A test that writes to the program ignores SIGPIPE; the program starts
  // with every signal at its default.
  ::signal(SIGPIPE, SIG_DFL);
  if (launch.IgnoreHangUp) ::signal(SIGHUP, SIG_IGN);
  // The output files are already open, so a relative StdoutPath is resolved in the test's
  // directory, while a relative Program is resolved in the new one.
  if (!launch.WorkingDirectory.empty() && ::chdir(launch.WorkingDirectory.c_str()) != 0) ::_exit(126);
  std::string program = launch.Program.empty() ? ProgramPath() : launch.Program;
  std::vector<std::string> args = launch.Args;
  std::vector<char*> argv{program.data()};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment;
  if (!launch.WholeEnvironment) environment.push_back("TERM=xterm");
  environment.insert(environment.end(), launch.Environment.begin(), launch.Environment.end());
  // The pointers are taken only once environment is complete, because a growing vector moves its
  // strings and would leave them dangling.
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  ::execve(program.c_str(), argv.data(), envp.data());
  ::_exit(127);
}

// In the child, as the session's leader: the program as a job of its own,
// in the terminal's foreground unless it is a background job, waited for
// as a shell waits. The program's
// pid goes to the test through reportTo.
[[noreturn]] void RunAsJob(const Pty& pty, const PtyLaunch& launch, Pipe in, Pipe out,
                                     Pipe err, int reportTo) {
  ::signal(SIGTTOU, SIG_IGN);
  int go[2];
  if (::pipe(go) != 0) ::_exit(127);
  pid_t program = ::fork();
  if (program == 0) {
    ::setpgid(0, 0);
    // No byte is ever written to this pipe. The read returns 0 when the shell closes its write
    // end, so the child has to close its own copy first or it would wait forever.
    char ready;
    ::close(go[1]);
    // Waits until the shell has put its group in the foreground.
    if (::read(go[0], &ready, 1) < 0) ::_exit(127);
    ::signal(SIGTTOU, SIG_DFL);
    ExecProgram(pty, launch, in, out, err);
  }
  // The shell holds none of the pipes: the test's close of the input is
  // then the end of the program's input.
  for (int fd : {in.Read, in.Write, out.Read, out.Write, err.Read, err.Write})
    if (fd >= 0) ::close(fd);
  ::setpgid(program, program);
  // Parent and child both call setpgid, so the group exists here whichever of them ran first.
  if (launch.Session == SessionKind::ForegroundJob) ::tcsetpgrp(pty.Slave, program);
  ::close(go[1]);
  // Sent after the foreground change, so once Launch has the pid the job is already in its place.
  if (::write(reportTo, &program, sizeof program) < 0) ::_exit(127);
  // The shell passes on how the program ended: exit code 3 stays 3, and death by SIGKILL, signal
  // 9, becomes 128 + 9 = 137.
  int status = 0;
  while (::waitpid(program, &status, 0) < 0 && errno == EINTR) {
  }
  ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

}  // namespace

Launched Launch(const Pty& pty, const PtyLaunch& launch) {
  Launched launched;
  Pipe in = PipeFor(launch.Stdin), out = PipeFor(launch.Stdout), err = PipeFor(launch.Stderr);
  int report[2] = {-1, -1};
  bool asJob = launch.Session == SessionKind::ForegroundJob || launch.Session == SessionKind::BackgroundJob;
  if (asJob && ::pipe(report) != 0) ADD_FAILURE() << "pipe failed";
  launched.Pid = ::fork();
  if (launched.Pid < 0) ADD_FAILURE() << "fork failed";
  if (launched.Pid == 0) {
    ::setsid();
    // The terminal can be taken only by a session leader that has none yet, hence after setsid.
    if (launch.Session != SessionKind::NoControllingTerminal) ::ioctl(pty.Slave, TIOCSCTTY, 0);
    if (asJob) RunAsJob(pty, launch, in, out, err, report[1]);
    ExecProgram(pty, launch, in, out, err);
  }
  // If the test kept these ends open, reading Out or Err would never meet the end, nor would the
  // report read below if the shell died early.
  for (int childEnd : {in.Read, out.Write, err.Write, report[1]})
    if (childEnd >= 0) ::close(childEnd);
  launched.In = in.Write;
  launched.Out = out.Read;
  launched.Err = err.Read;
  if (asJob) {
    if (::read(report[0], &launched.Job, sizeof launched.Job) != static_cast<ssize_t>(sizeof launched.Job))
      ADD_FAILURE() << "the job's pid did not come";
    ::close(report[0]);
  }
  return launched;
}

std::optional<int> WaitForEnd(pid_t pid, std::chrono::milliseconds limit,
                              const std::function<void()>& meanwhile) {
  auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    // The child is looked at before the clock, so even a limit of zero gets one look. On nullopt
    // the child is not reaped, and the caller still has to do so.
    if (::waitpid(pid, &status, WNOHANG) == pid) return status;
    if (std::chrono::steady_clock::now() > end) return std::nullopt;
    if (meanwhile) {
      meanwhile();
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
}

// A child that had already ended keeps its own status, so the result need not show SIGKILL.
int KillAndReap(pid_t pid) {
  int status = 0;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return status;
}

int ExitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

namespace {

// Only the pauses are limited, not the total time. With both waits 0 it takes just what is already
// there.
void TakeArriving(int fd, int firstWaitMs, int quietMs, const std::function<void(std::string_view)>& take) {
  pollfd p{fd, POLLIN, 0};
  for (int waitMs = firstWaitMs; ::poll(&p, 1, waitMs) > 0 && (p.revents & POLLIN); waitMs = quietMs) {
    char buffer[4096];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return;
    take(std::string_view(buffer, static_cast<size_t>(n)));
  }
}

}  // namespace

std::string ReadArriving(int fd, int firstWaitMs, int quietMs) {
  std::string bytes;
  TakeArriving(fd, firstWaitMs, quietMs, [&](std::string_view piece) { bytes += piece; });
  return bytes;
}

void FeedArriving(int fd, vt::Terminal& screen, int firstWaitMs, int quietMs,
                  const std::function<void()>& afterPiece) {
  TakeArriving(fd, firstWaitMs, quietMs, [&](std::string_view piece) {
    vt::Feed(screen, piece);
    if (afterPiece) afterPiece();
  });
}

}  // namespace testing_support
