// Standard descriptors closed at start, with one fault made on purpose
// through the preloaded fault library: the stand-in the program puts on a
// closed descriptor keeps its meaning, whether or not the unique stand-in
// could be made, and a runtime error never lands where the closed
// descriptor's number would have been taken by another file.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "tests/pty_launcher.h"
#include "tests/scratch_dir.h"
#include "tests/whole_file.h"

namespace {

using namespace std::chrono_literals;
using testing_support::Stream;

struct Ended {
  int ExitCode = -1;
  std::string Out, Err, Terminal, FaultLog;
};

class ClosedAtStart : public ::testing::Test {
 protected:
  // The program with the fault library preloaded and fault (none when
  // empty) made; launch gives its streams and session.
  Ended Run(testing_support::PtyLaunch launch, const std::string& fault, const std::string& keys = "") {
    launch.WorkingDirectory = dir;
    launch.Environment.push_back(std::string("LD_PRELOAD=") + QUILVEN_FAULT_LIBRARY);
    launch.Environment.push_back("QUILVEN_FAULT_LOG=" + dir + "/fault.log");
    launch.Environment.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
    if (!fault.empty()) launch.Environment.push_back("QUILVEN_FAULT=" + fault);
    testing_support::Launched program = testing_support::Launch(pty, launch);
    Ended ended;
    bool keysSent = keys.empty();
    auto look = [&] {
      if (pty.Master < 0) return;
      ended.Terminal += testing_support::ReadArriving(pty.Master, 10, 10);
      if (!keysSent && !ended.Terminal.empty())
        keysSent = ::write(pty.Master, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
    };
    std::optional<int> status = testing_support::WaitForEnd(program.Pid, 10s, look);
    if (!status) {
      ADD_FAILURE() << "the program did not end";
      status = testing_support::KillAndReap(program.Pid);
    }
    look();
    ended.ExitCode = testing_support::ExitCodeOf(*status);
    for (auto [fd, into] : {std::pair{program.Out, &ended.Out}, std::pair{program.Err, &ended.Err}}) {
      if (fd < 0) continue;
      *into = testing_support::ReadArriving(fd, 0, 0);
      ::close(fd);
    }
    ended.FaultLog = testing_support::ReadWholeFile(dir + "/fault.log");
    return ended;
  }

  void TearDown() override { testing_support::ClosePty(pty); }

  testing_support::ScratchDir scratch;
  std::string dir = scratch.Path;
  testing_support::Pty pty;  // opened only by the tests at a terminal
};

// Standard input closed: its census, and a census of its names, is the
// error of reading a closed descriptor, also where the system could not
// make the unique stand-in and /dev/null stands in for it.
TEST_F(ClosedAtStart, StandardInputIsNeverAnEmptyInput) {
  struct Case {
    const char* What;
    std::vector<std::string> Args;
    std::string Err;
    int ExitCode;
  };
  const Case cases[] = {
      {"census", {"/D:OFF"}, "Runtime error 009 at read input.\r\n", 9},
      {"by name", {"/dev/stdin", "/D:OFF"}, "Parameters: File not known, parameter: /dev/stdin\r\n", 2},
      {"by fd name", {"/dev/fd/0", "/D:OFF"}, "Parameters: File not known, parameter: /dev/fd/0\r\n", 2},
  };
  for (const char* fault : {"", "memfd_create:1:EMFILE", "memfd_create:1:ENOMEM"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.What) + ", fault " + fault);
      testing_support::PtyLaunch launch;
      launch.Args = c.Args;
      launch.Session = testing_support::SessionKind::NoControllingTerminal;
      launch.Stdin = Stream::Closed;
      launch.Stdout = launch.Stderr = Stream::Pipe;
      Ended ended = Run(launch, fault);
      if (*fault != '\0') {
        EXPECT_NE(ended.FaultLog.find("hit memfd_create 1"), std::string::npos);
      }
      EXPECT_EQ(ended.Err, c.Err);
      EXPECT_EQ(ended.ExitCode, c.ExitCode);
      EXPECT_EQ(ended.Out.find(" chars"), std::string::npos) << ended.Out;
    }
  }
}

// Standard output or standard error closed, and a report file named after
// it: the report must not vanish into the stand-in with exit code 0, also
// where only /dev/null could stand in.
TEST_F(ClosedAtStart, AClosedOutputIsNeverAReportFile) {
  std::ofstream(dir + "/in.txt", std::ios::binary) << "ab\r\n";
  struct Case {
    const char* Name;
    bool StdoutClosed;  // else standard error
  } cases[] = {{"/dev/stdout", true}, {"/dev/fd/1", true}, {"/dev/stderr", false}, {"/dev/fd/2", false}};
  for (const char* fault : {"", "memfd_create:1:EMFILE"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + ", fault " + fault);
      testing_support::PtyLaunch launch;
      launch.Args = {"in.txt", c.Name};
      launch.Session = testing_support::SessionKind::NoControllingTerminal;
      launch.Stdout = c.StdoutClosed ? Stream::Closed : Stream::Pipe;
      launch.Stderr = c.StdoutClosed ? Stream::Pipe : Stream::Closed;
      Ended ended = Run(launch, fault);
      EXPECT_EQ(ended.Err, c.StdoutClosed ? "Runtime error 002 at create report file.\r\n" : "");
      EXPECT_EQ(ended.Out, "");
      EXPECT_EQ(ended.ExitCode, 2);
    }
  }
}

// Standard error closed, the help on the terminal, and the keyboard's wait
// failing: the runtime error has nowhere to go, and above all not to the
// terminal the pager opened, which would have taken the number 2.
TEST_F(ClosedAtStart, RuntimeErrorWithStandardErrorClosedStaysOffTheTerminal) {
  std::ofstream(dir + "/quilven.HLP", std::ios::binary) << "Only page\r\n";
  pty = testing_support::OpenPty(25, 80);
  ASSERT_GE(pty.Master, 0);
  testing_support::PtyLaunch launch;
  launch.Environment = {"HELPDIR=" + dir + "/"};
  launch.Stdout = Stream::Pipe;
  launch.Stderr = Stream::Closed;
  Ended ended = Run(launch, "poll:1:ENOMEM");
  EXPECT_NE(ended.FaultLog.find("hit poll 1"), std::string::npos) << ended.FaultLog;
  EXPECT_NE(ended.Terminal.find("Only page"), std::string::npos) << "the pager did not draw";
  EXPECT_EQ(ended.Terminal.find("Runtime error"), std::string::npos) << ended.Terminal;
  EXPECT_EQ(ended.Out, "");
  EXPECT_EQ(ended.ExitCode, 203);
  termios after{};
  ASSERT_EQ(::tcgetattr(pty.Slave, &after), 0);
  EXPECT_EQ(after.c_lflag, pty.ModeAtOpen.c_lflag);

  // The same fault with standard error on the terminal: the line is there.
  testing_support::ClosePty(pty);
  pty = testing_support::OpenPty(25, 80);
  ASSERT_GE(pty.Master, 0);
  launch.Stderr = Stream::Terminal;
  Ended shown = Run(launch, "poll:1:ENOMEM");
  EXPECT_NE(shown.Terminal.find("Runtime error 203 at read keyboard."), std::string::npos) << shown.Terminal;
  EXPECT_EQ(shown.ExitCode, 203);
}

}  // namespace
