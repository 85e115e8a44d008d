// Ctrl-C while the census reads the terminal it was started from: the
// terminal shows one "^C", whether the terminal driver echoed it or the
// program had to write it.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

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

std::string ReadWaiting(int fd) {
  std::string bytes;
  char buffer[4096];
  pollfd p{fd, POLLIN, 0};
  while (::poll(&p, 1, 100) > 0 && (p.revents & POLLIN)) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  return bytes;
}

void Type(int master, std::string_view keys) {
  ASSERT_EQ(::write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

// The census of standard input, a pseudo-terminal that is the program's
// controlling terminal with the program in its foreground. One line is
// typed; once the program has read it, Ctrl-C.
Ended BreakWhileCounting(const BreakCase& c) {
  Ended ended;
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    ADD_FAILURE() << "openpty";
    return ended;
  }
  termios mode{};
  ::tcgetattr(slave, &mode);
  mode.c_lflag |= ISIG | ICANON | ECHO | ECHOCTL;
  mode.c_lflag &= ~c.LocalFlagsOff;
  mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // the bytes as they are
  ::tcsetattr(slave, TCSANOW, &mode);
  int outPipe[2], errPipe[2];
  if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) ADD_FAILURE() << "pipe";
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    ::ioctl(slave, TIOCSCTTY, 0);
    ::dup2(slave, 0);
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    ::closefrom(3);
    char* argv[] = {const_cast<char*>(QUILVEN_BINARY), const_cast<char*>("/D:OFF"), nullptr};
    char* envp[] = {const_cast<char*>("TERM=xterm"), nullptr};
    ::execve(QUILVEN_BINARY, argv, envp);
    ::_exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  Type(master, "abc\n");
  // The line is gone from the terminal's queue once the program took it:
  // by then it is counting, its handler in place.
  auto limit = Clock::now() + 10s;
  int unread = 1;
  while ((::ioctl(slave, FIONREAD, &unread) != 0 || unread > 0) && Clock::now() < limit)
    std::this_thread::sleep_for(5ms);
  EXPECT_EQ(unread, 0) << "the program did not read the line";
  // Taken before the break, which flushes what the terminal still holds.
  ended.Terminal = ReadWaiting(master);
  if (c.ByKill) {
    ::kill(pid, SIGINT);
  } else {
    Type(master, "\x03");
  }
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0 && Clock::now() < limit)
    std::this_thread::sleep_for(5ms);
  if (Clock::now() >= limit) {
    ADD_FAILURE() << "the program did not end";
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  ended.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ended.Terminal += ReadWaiting(master);
  ended.Out = ReadWaiting(outPipe[0]);
  ended.Err = ReadWaiting(errPipe[0]);
  for (int fd : {master, slave, outPipe[0], errPipe[0]}) ::close(fd);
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
