// The launcher's promises to the tests that start the program through it,
// checked with a shell in the program's place: the terminal's size, the
// session, the foreground job, and signals at their defaults.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/pty_launcher.h"

namespace {

using namespace std::chrono_literals;
using testing_support::SessionKind;

struct ShellCase {
  const char* What;
  SessionKind Session;
  const char* Command;
  const char* Out;  // "$$" stands for the job's pid
};

// What the shell writes to its standard output, a pipe, and how it ended.
struct ShellRun {
  std::string Out;
  int Status = -1;
  pid_t Job = -1;
};

ShellRun RunShell(SessionKind session, const std::string& command,
                  const std::function<void(testing_support::PtyLaunch&)>& adjust = {}) {
  ShellRun run;
  testing_support::Pty pty = testing_support::OpenPty(30, 100);
  testing_support::PtyLaunch launch;
  launch.Program = "/bin/sh";
  launch.Args = {"-c", command};
  launch.Session = session;
  launch.Stdout = testing_support::Stream::Pipe;
  if (adjust) adjust(launch);
  testing_support::Launched shell = testing_support::Launch(pty, launch);
  run.Job = shell.Job;
  std::optional<int> status = testing_support::WaitForEnd(shell.Pid, 10s);
  run.Status = status ? *status : testing_support::KillAndReap(shell.Pid);
  EXPECT_TRUE(status) << "still running";
  run.Out = testing_support::ReadArriving(shell.Out, 0, 0);
  ::close(shell.Out);
  testing_support::ClosePty(pty);
  return run;
}

TEST(PtyLauncher, TheSessionAndTheTerminalAsAsked) {
  const std::string inForeground = "awk '{print ($5 == $8) ? \"foreground\" : \"background\"}' /proc/$$/stat";
  const ShellCase cases[] = {
      {"size", SessionKind::ControllingTerminal, "stty size </dev/tty", "30 100\n"},
      {"controlling", SessionKind::ControllingTerminal, "(: </dev/tty) 2>/dev/null && echo tty", "tty\n"},
      {"none", SessionKind::NoControllingTerminal, "(: </dev/tty) 2>/dev/null || echo none", "none\n"},
      {"job", SessionKind::ForegroundJob, "echo $$", "$$\n"},
  };
  for (const ShellCase& c : cases) {
    SCOPED_TRACE(c.What);
    ShellRun run = RunShell(c.Session, c.Command);
    std::string out = c.Out;
    if (out == "$$\n") out = std::to_string(run.Job) + "\n";
    EXPECT_EQ(run.Out, out);
    EXPECT_EQ(testing_support::ExitCodeOf(run.Status), 0);
  }
  for (SessionKind session : {SessionKind::ControllingTerminal, SessionKind::ForegroundJob})
    EXPECT_EQ(RunShell(session, inForeground).Out, "foreground\n");
}

// A test that feeds the program a pipe ignores SIGPIPE; the program must
// not inherit that.
TEST(PtyLauncher, SignalsTheTestIgnoresAreAtTheirDefaults) {
  auto before = ::signal(SIGPIPE, SIG_IGN);
  ShellRun run = RunShell(SessionKind::NoControllingTerminal, "kill -PIPE $$; echo survived");
  ::signal(SIGPIPE, before);
  EXPECT_EQ(run.Out, "");
  EXPECT_TRUE(WIFSIGNALED(run.Status) && WTERMSIG(run.Status) == SIGPIPE) << run.Status;
}

// A stream asked closed is closed, the others in place; the environment
// given whole has no TERM of the launcher's.
TEST(PtyLauncher, ClosedStreamsAndTheWholeEnvironment) {
  const std::string openOnes = "for fd in 0 1 2; do [ -e /proc/$$/fd/$fd ] && printf $fd; done; echo";
  using testing_support::Stream;
  struct ClosedCase {
    Stream In, Err;
    const char* Out;
  };
  for (const ClosedCase& c : {ClosedCase{Stream::NullDevice, Stream::Closed, "01\n"},
                              ClosedCase{Stream::Closed, Stream::Terminal, "12\n"}}) {
    ShellRun run = RunShell(SessionKind::ControllingTerminal, openOnes, [&](auto& launch) {
      launch.Stdin = c.In;
      launch.Stderr = c.Err;
    });
    EXPECT_EQ(run.Out, c.Out);
  }
  const std::string term = "echo \"${TERM-none} ${ONLY-}\"";
  EXPECT_EQ(RunShell(SessionKind::ControllingTerminal, term).Out, "xterm \n");
  ShellRun whole = RunShell(SessionKind::ControllingTerminal, term, [](auto& launch) {
    launch.Environment = {"ONLY=this"};
    launch.WholeEnvironment = true;
  });
  EXPECT_EQ(whole.Out, "none this\n");
}

}  // namespace
