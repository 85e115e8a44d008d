// Ctrl-C while the census reads the terminal it was started from: the
// terminal shows one "^C", whether the terminal driver echoed it or the
// program had to write it; and Ctrl-C while the census still waits for its
// input to open.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "tests/pty_launcher.h"
#include "tests/scratch_dir.h"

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

// Until the process sleeps where Linux keeps the opener of a FIFO waiting
// for its other end; where the system does not name the place, a moment.
bool WaitsInTheFifosOpen(pid_t pid, Clock::time_point limit) {
  for (;;) {
    std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan");
    std::string place;
    std::getline(wchan, place);
    if (place == "wait_for_partner") return true;
    if (place == "0") {
      std::this_thread::sleep_for(500ms);
      return true;
    }
    if (Clock::now() > limit) return false;
    std::this_thread::sleep_for(5ms);
  }
}

// A pseudo-terminal in its usual mode, echoing control characters as "^C",
// less the local flags given.
testing_support::Pty TerminalInMode(tcflag_t localFlagsOff) {
  testing_support::Pty pty = testing_support::OpenPty(25, 80, true);
  if (pty.Master < 0) return pty;
  termios mode{};
  ::tcgetattr(pty.Slave, &mode);
  mode.c_lflag |= ISIG | ICANON | ECHO | ECHOCTL;
  mode.c_lflag &= ~localFlagsOff;
  ::tcsetattr(pty.Slave, TCSANOW, &mode);
  return pty;
}

// Ctrl-C typed, or SIGINT sent; then the program's end within the limit and
// what it left on the terminal and its streams.
Ended BreakAndCollect(testing_support::Pty& pty, const testing_support::Launched& program, bool byKill,
                      Clock::time_point limit) {
  Ended ended;
  if (byKill) {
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
  ended.Terminal = ReadWaiting(pty.Master);
  ended.Out = ReadWaiting(program.Out);
  ended.Err = ReadWaiting(program.Err);
  for (int fd : {program.Out, program.Err}) ::close(fd);
  testing_support::ClosePty(pty);
  return ended;
}

// The census of standard input, a pseudo-terminal that is the program's
// controlling terminal with the program in its foreground. One line is
// typed; once the program has read it, Ctrl-C.
Ended BreakWhileCounting(const BreakCase& c) {
  testing_support::Pty pty = TerminalInMode(c.LocalFlagsOff);
  if (pty.Master < 0) return {};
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
  std::string typed = ReadWaiting(pty.Master);
  Ended ended = BreakAndCollect(pty, program, c.ByKill, limit);
  ended.Terminal = typed + ended.Terminal;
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

// The input a FIFO that no writer has opened yet: the program waits in its
// open, and Ctrl-C ends that wait and the run at once.
TEST(BreakAtTheTerminal, WhileTheInputFifoWaitsForAWriter) {
  testing_support::ScratchDir dir;
  std::string fifo = dir.Path + "/input-fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (bool byKill : {false, true}) {
    SCOPED_TRACE(byKill ? "kill" : "typed");
    testing_support::Pty pty = TerminalInMode(0);
    ASSERT_GE(pty.Master, 0);
    testing_support::PtyLaunch launch;
    launch.Args = {fifo, "/D:OFF"};
    launch.Stdout = launch.Stderr = testing_support::Stream::Pipe;
    testing_support::Launched program = testing_support::Launch(pty, launch);
    auto limit = Clock::now() + 5s;
    EXPECT_TRUE(WaitsInTheFifosOpen(program.Pid, limit));
    Ended ended = BreakAndCollect(pty, program, byKill, limit);
    EXPECT_EQ(ended.ExitCode, 255);
    EXPECT_EQ(ended.Terminal, "^C\r\n");
    EXPECT_EQ(ended.Out, "");
    EXPECT_EQ(ended.Err, "");
  }
}

}  // namespace
