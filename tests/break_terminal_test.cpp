// Ctrl-C while the census reads the terminal it was started from: the
// terminal shows one "^C", whether the terminal driver echoed it or the
// program had to write it.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "tests/pty_launcher.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct BreakCase {
  const char* What;
  tcflag_t LocalFlagsOff;  // taken from the terminal's usual mode
  bool ByKill;             // SIGINT sent by kill, not typed
  const char* Shown;       // what reaches the terminal after the typed line
};

struct Ended {
  int ExitCode = -1;
  std::string Terminal, Out, Err;
};

void Type(int master, std::string_view keys) {
  ASSERT_EQ(::write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

// What is waiting on the descriptor, with a moment for more to come.
std::string ReadWaiting(int fd) { return testing_support::ReadArriving(fd, 100, 100); }

// The census of standard input, a pseudo-terminal that is the program's
// controlling terminal with the program in its foreground. One line is
// typed; once the program has read it, Ctrl-C.
Ended BreakWhileCounting(const BreakCase& c) {
  Ended ended;
  testing_support::Pty pty = testing_support::OpenPty(25, 80, true);
  if (pty.Master < 0) return ended;
  termios mode{};
  ::tcgetattr(pty.Slave, &mode);
  mode.c_lflag |= ISIG | ICANON | ECHO | ECHOCTL;
  mode.c_lflag &= ~c.LocalFlagsOff;
  ::tcsetattr(pty.Slave, TCSANOW, &mode);
  testing_support::PtyLaunch launch;
  launch.Args = {"/D:OFF"};
  launch.Stdin = testing_support::Stream::Terminal;
  launch.Stdout = launch.Stderr = testing_support::Stream::Pipe;
  testing_support::Launched program = testing_support::Launch(pty, launch);
  Type(pty.Master, "abc\n");
  // The line is gone from the terminal's queue once the program took it:
  // by then it is counting, its handler in place.
  auto limit = Clock::now() + 10s;
  int unread = 1;
  while ((::ioctl(pty.Slave, FIONREAD, &unread) != 0 || unread > 0) && Clock::now() < limit)
    std::this_thread::sleep_for(5ms);
  EXPECT_EQ(unread, 0) << "the program did not read the line";
  // Taken before the break, which flushes what the terminal still holds.
  ended.Terminal = ReadWaiting(pty.Master);
  if (c.ByKill) {
    ::kill(program.Pid, SIGINT);
  } else {
    Type(pty.Master, "\x03");
  }
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - Clock::now());
  std::optional<int> status = testing_support::WaitForEnd(program.Pid, left);
  if (!status) {
    ADD_FAILURE() << "the program did not end";
    status = testing_support::KillAndReap(program.Pid);
  }
  ended.ExitCode = testing_support::ExitCodeOf(*status);
  ended.Terminal += ReadWaiting(pty.Master);
  ended.Out = ReadWaiting(program.Out);
  ended.Err = ReadWaiting(program.Err);
  for (int fd : {program.Out, program.Err}) ::close(fd);
  testing_support::ClosePty(pty);
  return ended;
}

TEST(BreakAtTheTerminal, OneCaretCWhoeverWritesIt) {
  const BreakCase cases[] = {
      // The driver echoes "^C" itself; the program adds the line end.
      {"echoed as ^C", 0, false, "^C\r\n"},
      // The driver echoes the byte as it is; "^C" is the program's.
      {"echoed raw", ECHOCTL, false, "\x03^C\r\n"},
      {"no echo", ECHO, false, "^C\r\n"},
      // Not typed: the driver showed nothing.
      {"kill", 0, true, "^C\r\n"},
  };
  for (const BreakCase& c : cases) {
    SCOPED_TRACE(c.What);
    Ended ended = BreakWhileCounting(c);
    EXPECT_EQ(ended.ExitCode, 255);
    std::string typed = (c.LocalFlagsOff & ECHO) != 0 ? "" : "abc\n";
    EXPECT_EQ(ended.Terminal, typed + c.Shown);
    EXPECT_EQ(ended.Out, "");
    EXPECT_EQ(ended.Err, "");
  }
}

}  // namespace
