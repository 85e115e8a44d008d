// The built program started on a pseudo-terminal as a user's terminal
// session would start it, and what reaches the terminal read back: every
// test that needs a terminal opens it, starts the program and waits for it
// here.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <termios.h>
#include <vector>

#include "tests/terminal_screen.h"

namespace testing_support {

struct Pty {
  int Master = -1;  // the test's side: what the program wrote, the keys typed
  // The program's side, kept open by the test until ClosePty, so that the
  // terminal lives on however late the program opens it by name, and its
  // mode can be read after the program ended.
  int Slave = -1;
  std::string SlaveName;
  termios ModeAtOpen{};
};

// A pseudo-terminal of rows x columns. With bytesAsWritten its output
// processing is off and the master reads the program's bytes unchanged.
// Master is -1, and a failure recorded, when none could be opened.
Pty OpenPty(int rows = 25, int columns = 80, bool bytesAsWritten = false);
void ClosePty(Pty& pty);

// Where one of the program's standard streams goes. Closed: the program
// starts with that descriptor closed, as after "2>&-".
enum class Stream { Terminal, NullDevice, Pipe, Closed };

// How the program meets the terminal.
enum class SessionKind {
  // A session of its own, the terminal its controlling terminal.
  ControllingTerminal,
  // A session of its own without a controlling terminal: only the streams
  // put on the terminal reach it.
  NoControllingTerminal,
  // A job of its own under a minimal shell that leads the session on the
  // terminal and waits for it, its process group in the foreground: only
  // such a job can be stopped and continued.
  ForegroundJob,
  // The same job left in the background: the shell keeps the terminal's
  // foreground to itself, as after "program &".
  BackgroundJob,
};

struct PtyLaunch {
  std::vector<std::string> Args;         // without the program's name
  std::string Program;                   // empty: the program under test
  std::vector<std::string> Environment;  // NAME=value strings besides TERM=xterm
  bool WholeEnvironment = false;         // true: Environment alone, without TERM=xterm
  std::string WorkingDirectory;          // empty: the test's own
  SessionKind Session = SessionKind::ControllingTerminal;
  Stream Stdin = Stream::NullDevice;
  Stream Stdout = Stream::NullDevice;
  Stream Stderr = Stream::NullDevice;
  std::string StdoutPath, StderrPath;  // non-empty: that stream goes to this file instead
  bool IgnoreHangUp = false;           // as under nohup
};

struct Launched {
  pid_t Pid = -1;  // the child: the program, or the shell of a foreground job
  pid_t Job = -1;  // a foreground job's program
  int In = -1, Out = -1, Err = -1;  // the test's ends of the pipes asked for
};

// Starts the program. A launch whose streams and session do not use the
// terminal may be given a Pty that was never opened.
Launched Launch(const Pty& pty, const PtyLaunch& launch);

// The child's wait status once it ended within the limit; nullopt while it
// still runs. Between looks meanwhile runs, or a short sleep without it.
std::optional<int> WaitForEnd(pid_t pid, std::chrono::milliseconds limit,
                              const std::function<void()>& meanwhile = {});
// Ends the child by SIGKILL and returns its wait status.
int KillAndReap(pid_t pid);
// The exit code of a wait status; -1 when the child did not exit.
int ExitCodeOf(int status);

// What arrives on fd: up to firstWaitMs for the first piece, then up to
// quietMs for each next; it stops at a pause, the end or an error.
std::string ReadArriving(int fd, int firstWaitMs, int quietMs);
// The same fed to the screen model piece by piece, afterPiece run after
// each.
void FeedArriving(int fd, vt::Terminal& screen, int firstWaitMs, int quietMs = 0,
                  const std::function<void()>& afterPiece = {});

}  // namespace testing_support
