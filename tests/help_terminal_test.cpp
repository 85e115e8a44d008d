// The real program in a pseudo-terminal, its screen read through a
// terminal emulator: the pages, the footer, the keys, the messages, the
// exit codes, and the terminal's mode after every way out.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "tests/program_runner.h"
#include "tests/pty_launcher.h"
#include "tests/scratch_dir.h"
#include "tests/whole_file.h"

namespace {

using namespace std::chrono_literals;

const std::string Footer = "Press 'PgDn' for next page 'PgUp' for previous, 'Esc' to exit Help file.";
const std::string PgDn = "\x1b[6~", PgUp = "\x1b[5~";

bool SameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cflag == b.c_cflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

class HelpOnTerminal : public ::testing::Test {
 protected:
  void TearDown() override {
    if (job > 0) ::kill(job, SIGKILL);
    if (pid > 0) testing_support::KillAndReap(pid);
    testing_support::ClosePty(pty);
    vt::Close(term);
  }

  void WriteHelp(const std::string& bytes) {
    std::ofstream(dir + "/quilven.HLP", std::ios::binary) << bytes;
  }

  void WriteHelpLines(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& l : lines) bytes += l + "\r\n";
    WriteHelp(bytes);
  }

  // Starts the program on a new pseudo-terminal of that size, its modes
  // noted and a screen model reading it, the terminal the program's
  // controlling one; standard input and output are not the terminal.
  void Start(int rows = 25, int columns = 80, std::vector<std::string> args = {},
             testing_support::SessionKind session = testing_support::SessionKind::ControllingTerminal) {
    pty = testing_support::OpenPty(rows, columns);
    ASSERT_GE(pty.Master, 0);
    if (localFlagsOff != 0) {
      // As "stty -isig" and the like before the program starts: the mode to
      // be given back is this one.
      pty.ModeAtOpen.c_lflag &= ~localFlagsOff;
      ASSERT_EQ(::tcsetattr(pty.Slave, TCSANOW, &pty.ModeAtOpen), 0);
    }
    term = vt::Open(rows, columns);
    testing_support::PtyLaunch launch;
    launch.Args = std::move(args);
    launch.Environment = {"HELPDIR=" + dir + "/"};
    launch.Session = session;
    launch.Stderr = testing_support::Stream::Terminal;
    launch.StderrPath = stderrPath;
    launch.IgnoreHangUp = ignoreHangUp;
    testing_support::Launched launched = testing_support::Launch(pty, launch);
    pid = launched.Pid;
    job = launched.Job;
    ASSERT_GT(pid, 0);
  }

  // Starts the program as a job of its own under a minimal shell, so that
  // it can be stopped (a process group without such a parent cannot).
  void StartAsJob(int rows, int columns) {
    Start(rows, columns, {}, testing_support::SessionKind::ForegroundJob);
  }

  // The state letter of the job in /proc: 'T' when stopped.
  char JobState() {
    std::string all = testing_support::ReadWholeFile("/proc/" + std::to_string(job) + "/stat");
    size_t close = all.rfind(')');
    return close == std::string::npos || close + 2 >= all.size() ? '?' : all[close + 2];
  }

  bool WaitForState(char state) {
    return WaitFor([&] { return JobState() == state; });
  }

  bool TerminalRaw() {
    termios now{};
    return ::tcgetattr(pty.Slave, &now) == 0 && !(now.c_lflag & (ICANON | ECHO | ISIG));
  }

  // Feeds what the program wrote to the emulator until the condition holds.
  bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5000ms) {
    auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      Pump(20);
      if (condition()) return true;
      if (std::chrono::steady_clock::now() > end) return false;
    }
  }

  void Pump(int timeoutMs) { testing_support::FeedArriving(pty.Master, term, timeoutMs); }

  bool ShowsFooter(int row = 25) { return Row(row) == "  " + Footer; }

  void Send(const std::string& keys) {
    ASSERT_EQ(::write(pty.Master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // The exit status, -1 when the program is still running after the limit.
  int WaitExit(std::chrono::milliseconds limit = 5000ms) {
    std::optional<int> status = testing_support::WaitForEnd(pid, limit, [&] { Pump(10); });
    if (!status) return -1;
    pid = -1;
    Pump(0);
    return *status;
  }

  bool ModeRestored() {
    termios after{};
    return ::tcgetattr(pty.Slave, &after) == 0 && SameMode(pty.ModeAtOpen, after);
  }

  std::string Row(int row) { return vt::RowText(term, row); }

  testing_support::ScratchDir scratch;
  std::string dir = scratch.Path;
  testing_support::Pty pty;
  pid_t pid = -1;
  pid_t job = -1;  // the program, when started as a job
  bool ignoreHangUp = false;
  tcflag_t localFlagsOff = 0;  // taken from the terminal's mode before the start
  std::string stderrPath;  // empty: the terminal
  vt::Terminal term;
};

int ExitCode(int status) { return testing_support::ExitCodeOf(status); }

TEST_F(HelpOnTerminal, FirstPageIndentHighlightAndFooter) {
  WriteHelpLines({"Alpha", "Be\x02ta\x02 x", "\x02" "on", "still", ".PA", "Second page"});
  ::chmod((dir + "/quilven.HLP").c_str(), 0444);  // readable only is enough
  Start();
  ASSERT_TRUE(WaitFor([&] { return ShowsFooter(); })) << Row(1);
  EXPECT_EQ(Row(1), "     Alpha");
  EXPECT_EQ(Row(2), "     Beta x");
  for (int column = 1; column <= 5; ++column) EXPECT_EQ(vt::CharAt(term, column, 1), U' ');
  EXPECT_EQ(vt::CharAt(term, 6, 1), U'A');
  // "ta" is highlighted, the rest is not; a switch left on holds over lines.
  const std::vector<bool> bold{false, false, true, true, false, false};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(vt::BoldAt(term, 6 + i, 2), bold[i]) << "column " << 6 + i;
  EXPECT_TRUE(vt::BoldAt(term, 6, 4));
  EXPECT_EQ(Row(5), "");
  // The footer: column 3 of row 25, the key names in high intensity.
  EXPECT_EQ(vt::CharAt(term, 3, 25), U'P');
  EXPECT_EQ(vt::CharAt(term, 2, 25), U' ');
  for (int column = 3; column <= 74; ++column) {
    bool key = (column >= 9 && column <= 14) || (column >= 30 && column <= 35) ||
               (column >= 51 && column <= 55);
    EXPECT_EQ(vt::BoldAt(term, column, 25), key) << "column " << column;
  }
  EXPECT_EQ(vt::Cursor(term), std::make_pair(75, 25));
  Send("\x1b");
  EXPECT_EQ(ExitCode(WaitExit()), 0);
}

TEST_F(HelpOnTerminal, PgDnPgUpAndEsc) {
  WriteHelpLines({"Page one", ".PA", "Page two", ".PA", "Page three"});
  Start();
  ASSERT_TRUE(WaitFor([&] { return ShowsFooter() && Row(1) == "     Page one"; }));
  Send(PgDn);
  ASSERT_TRUE(WaitFor([&] { return Row(1) == "     Page two"; })) << Row(1);
  Send("\x1b[[A");  // F1 on the Linux console: nothing happens, no Esc
  Send(PgDn);
  ASSERT_TRUE(WaitFor([&] { return Row(1) == "     Page three"; })) << Row(1);
  Send(PgUp);
  ASSERT_TRUE(WaitFor([&] { return Row(1) == "     Page two"; })) << Row(1);
  Send("p");
  ASSERT_TRUE(WaitFor([&] { return Row(1) == "     Page one"; })) << Row(1);
  Send("n");
  ASSERT_TRUE(WaitFor([&] { return Row(1) == "     Page two"; })) << Row(1);
  Send("\x1b");
  int status = WaitExit();
  EXPECT_EQ(ExitCode(status), 0);
  // The line end after Esc scrolled the page up one row; it stays there.
  EXPECT_EQ(Row(24), "  " + Footer);
  EXPECT_EQ(Row(25), "");
  EXPECT_EQ(vt::Cursor(term), std::make_pair(1, 25));
  EXPECT_TRUE(ModeRestored());
}

TEST_F(HelpOnTerminal, PageBreakFirstGivesAnEmptyPage) {
  WriteHelpLines({".PA", "After the break"});
  Start();
  ASSERT_TRUE(WaitFor([&] { return ShowsFooter(); }));
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(Row(row), "") << row;
  Send(PgDn);
  ASSERT_TRUE(WaitFor([&] { return Row(1) == "     After the break"; }));
  Send(PgDn);  // the last page goes back to the empty first page
  ASSERT_TRUE(WaitFor([&] { return Row(1).empty() && ShowsFooter(); }));
  Send("\x1b");
  EXPECT_EQ(ExitCode(WaitExit()), 0);
}

TEST_F(HelpOnTerminal, LongLinesWrapAndLongPagesScroll) {
  std::vector<std::string> lines{std::string(75, 'a'), "next", std::string(80, 'b'), "after"};
  for (int i = 5; i <= 25; ++i) lines.push_back("line " + std::to_string(i));
  WriteHelpLines(lines);
  Start();
  ASSERT_TRUE(WaitFor([&] { return ShowsFooter(); }));
  // 25 lines take 27 rows: the first three rows scrolled off.
  EXPECT_EQ(Row(1), "     bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
  EXPECT_EQ(Row(2), "bbbbb");
  EXPECT_EQ(Row(3), "     after");
  EXPECT_EQ(Row(24), "     line 25");
  Send("\x1b");
  EXPECT_EQ(ExitCode(WaitExit()), 0);
}

TEST_F(HelpOnTerminal, CtrlCEndsWith255AndRestoresTheTerminal) {
  WriteHelpLines({"Some help"});
  Start();
  ASSERT_TRUE(WaitFor([&] { return ShowsFooter(); }));
  Send("\x03");
  int status = WaitExit();
  EXPECT_EQ(ExitCode(status), 255);
  // "^C" and a line end after the footer, which scrolls the screen.
  EXPECT_EQ(Row(24), "  " + Footer + "^C");
  EXPECT_TRUE(ModeRestored());
}

TEST_F(HelpOnTerminal, SigtermRestoresTheTerminal) {
  WriteHelpLines({"Some help"});
  Start(30, 100);  // a taller terminal: the scrolling region is given back too
  ASSERT_TRUE(WaitFor([&] { return ShowsFooter(); }));
  ::kill(pid, SIGTERM);
  int status = WaitExit();
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_TRUE(ModeRestored());
  vt::Feed(term, "\r\n\n\n\n\n\nbelow");
  EXPECT_EQ(Row(30), "below");
}

TEST_F(HelpOnTerminal, TallTerminalScrollsOnlyTheScreen) {
  WriteHelpLines({"Top line"});
  Start(30, 100);
  ASSERT_TRUE(WaitFor([&] { return ShowsFooter(); }));
  Send("\x1b");
  EXPECT_EQ(ExitCode(WaitExit()), 0);
  EXPECT_EQ(Row(24), "  " + Footer);
  for (int row = 25; row <= 30; ++row) EXPECT_EQ(Row(row), "") << row;
  EXPECT_TRUE(ModeRestored());
}

TEST_F(HelpOnTerminal, SmallTerminalStillPagesAndEnds) {
  // Fewer rows and columns than the screen the help is drawn for: what falls
  // outside is lost, but paging works and the terminal is given back.
  WriteHelpLines({"Page one", ".PA", "Page two"});
  Start(20, 60);
  ASSERT_TRUE(WaitFor([&] { return Row(1) == "     Page one"; })) << Row(1);
  Send(PgDn);
  ASSERT_TRUE(WaitFor([&] { return Row(1) == "     Page two"; })) << Row(1);
  Send("\x1b");
  EXPECT_EQ(ExitCode(WaitExit()), 0);
  EXPECT_TRUE(ModeRestored());
}

TEST_F(HelpOnTerminal, NoHelpWaitsForEnterOnly) {
  Start();
  const std::string message = " No help available for command quilven. Press <RETURN>";
  ASSERT_TRUE(WaitFor([&] { return Row(25) == message || Row(24) == message; })) << Row(25);
  EXPECT_EQ(vt::CharAt(term, 2, 24), U'N');  // written on row 25, then the line end
  Send("\x1b");
  Send("x");
  Send("\x1b[11~");
  EXPECT_EQ(WaitExit(400ms), -1) << "ended before Enter";
  Send("\r");
  EXPECT_EQ(ExitCode(WaitExit()), 1);
  EXPECT_TRUE(ModeRestored());
}

TEST_F(HelpOnTerminal, OverflowMessage) {
  std::vector<std::string> lines(201, "x");
  WriteHelpLines(lines);
  Start();
  int status = WaitExit();
  EXPECT_EQ(ExitCode(status), 1);
  bool found = false;
  for (int row = 1; row <= 25; ++row) found = found || Row(row) == "Internal HELP buffer too small (200 lines)";
  EXPECT_TRUE(found);
  EXPECT_TRUE(ModeRestored());
}

TEST_F(HelpOnTerminal, HelpOptionShowsTheHelpToo) {
  WriteHelpLines({"Via --help"});
  Start(25, 80, {"--help"});
  ASSERT_TRUE(WaitFor([&] { return ShowsFooter() && Row(1) == "     Via --help"; }));
  Send("\x1b");
  EXPECT_EQ(ExitCode(WaitExit()), 0);
}

// Stopped by Ctrl-Z or by SIGTSTP from outside: the terminal is given back
// while the program is stopped; on SIGCONT raw mode returns and the page
// and its footer are drawn again, and paging goes on. On a taller terminal,
// so that the scrolling region is given back and taken again too.
TEST_F(HelpOnTerminal, StoppedAndContinued) {
  WriteHelpLines({"Page one", ".PA", "Page two"});
  StartAsJob(30, 100);
  ASSERT_TRUE(WaitFor([&] { return ShowsFooter() && Row(1) == "     Page one"; })) << Row(1);
  Send(PgDn);
  ASSERT_TRUE(WaitFor([&] { return Row(1) == "     Page two"; })) << Row(1);
  const std::vector<std::pair<const char*, std::function<void()>>> stops{
      {"Ctrl-Z typed", [&] { Send("\x1a"); }},
      {"SIGTSTP from outside", [&] { ::kill(job, SIGTSTP); }},
  };
  for (const auto& [name, stop] : stops) {
    SCOPED_TRACE(name);
    stop();
    ASSERT_TRUE(WaitForState('T'));
    EXPECT_TRUE(ModeRestored());
    Pump(50);
    vt::Feed(term, "\x1b[H\x1b[2J");  // what the shell would leave on the screen
    ::kill(job, SIGCONT);
    ASSERT_TRUE(WaitFor([&] { return ShowsFooter() && Row(1) == "     Page two"; })) << Row(1);
    EXPECT_TRUE(TerminalRaw());
  }
  Send(PgUp);
  ASSERT_TRUE(WaitFor([&] { return Row(1) == "     Page one"; })) << Row(1);
  Send("\x1b");
  EXPECT_EQ(ExitCode(WaitExit()), 0);
  EXPECT_TRUE(ModeRestored());
  // Esc's line end scrolled the 25 rows of the screen only.
  EXPECT_EQ(Row(24), "  " + Footer);
  for (int row = 25; row <= 30; ++row) EXPECT_EQ(Row(row), "") << row;
}

// With the terminal's signal keys off, Ctrl-Z is a key like any other: the
// pager goes on, and the job is never stopped.
TEST_F(HelpOnTerminal, CtrlZIsAKeyWhereTheTerminalMakesNoSignals) {
  WriteHelpLines({"Page one", ".PA", "Page two"});
  localFlagsOff = ISIG;
  StartAsJob(25, 80);
  ASSERT_TRUE(WaitFor([&] { return ShowsFooter() && Row(1) == "     Page one"; })) << Row(1);
  Send("\x1a");
  Send(PgDn);
  ASSERT_TRUE(WaitFor([&] { return Row(1) == "     Page two"; })) << Row(1);
  EXPECT_NE(JobState(), 'T');
  Send("\x1b");
  EXPECT_EQ(ExitCode(WaitExit()), 0);
  EXPECT_TRUE(ModeRestored());
}

TEST_F(HelpOnTerminal, ResizedWindowIsDrawnAgain) {
  WriteHelpLines({"Page one", ".PA", "Page two"});
  Start();
  ASSERT_TRUE(WaitFor([&] { return ShowsFooter() && Row(1) == "     Page one"; })) << Row(1);
  // Taller: the page keeps to its 25 rows, the rows below it are left alone.
  winsize size{};
  size.ws_row = 30;
  size.ws_col = 100;
  vt::Feed(term, "\x1b[H\x1b[2J");
  vterm_set_size(term.Vt, 30, 100);
  term.Rows = 30;
  term.Columns = 100;
  ASSERT_EQ(::ioctl(pty.Master, TIOCSWINSZ, &size), 0);
  ASSERT_TRUE(WaitFor([&] { return ShowsFooter() && Row(1) == "     Page one"; })) << Row(1);
  Send(PgDn);
  ASSERT_TRUE(WaitFor([&] { return Row(1) == "     Page two"; })) << Row(1);
  Send("\x1b");
  EXPECT_EQ(ExitCode(WaitExit()), 0);
  EXPECT_TRUE(ModeRestored());
  // Whole-screen scrolling is given back.
  vt::Feed(term, "\r\n\n\n\n\n\nbelow");
  EXPECT_EQ(Row(30), "below");
}

TEST_F(HelpOnTerminal, HelpFileThatIsAFifoIsNoHelp) {
  ASSERT_EQ(::mkfifo((dir + "/quilven.HLP").c_str(), 0600), 0);
  Start();
  const std::string message = " No help available for command quilven. Press <RETURN>";
  ASSERT_TRUE(WaitFor([&] { return Row(24) == message; })) << Row(24);
  Send("\r");
  EXPECT_EQ(ExitCode(WaitExit()), 1);
  EXPECT_TRUE(ModeRestored());
}

TEST_F(HelpOnTerminal, HangUpEndsTheHelp) {
  WriteHelpLines({"Some help"});
  ignoreHangUp = true;  // as under nohup: the hang-up reaches the program as the end of its input
  stderrPath = dir + "/err.txt";
  Start();
  ASSERT_TRUE(WaitFor([&] { return ShowsFooter(); }));
  ::close(pty.Master);
  pty.Master = -1;
  std::optional<int> ended = testing_support::WaitForEnd(pid, 5s);
  ASSERT_TRUE(ended) << "still running after the hang-up";
  pid = -1;
  int status = *ended;
  // The end of the keyboard input leaves the help as Esc does; the line end
  // after it cannot reach a terminal that hung up, which is reported.
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(ExitCode(status), 5);
  EXPECT_EQ(testing_support::ReadWholeFile(stderrPath), "Runtime error 005 at write console.\r\n");
}

// Without a controlling terminal: plain text on standard output, messages on
// standard error, no key awaited.
struct Captured {
  int Status = -1;
  std::string Out, Err;
};

Captured RunWithoutTerminal(const std::string& helpDir) {
  testing_support::RunSpec run;
  run.StdinPath = "/dev/null";
  run.Environment = {"HELPDIR=" + helpDir};
  run.TimeoutSeconds = 10;  // a program that hangs is ended, and fails the test
  testing_support::RunResult result = testing_support::RunProgram(run);
  return {result.ExitCode, result.Out, result.Err};
}

TEST_F(HelpOnTerminal, WithoutTerminalPlainText) {
  WriteHelp("One \x02" "bold\x02 \x9b\r\n.PA\r\nTwo\r\n");
  Captured c = RunWithoutTerminal(dir + "/");
  EXPECT_EQ(c.Status, 0);
  EXPECT_EQ(c.Out, "One bold ø\r\n\f\r\nTwo\r\n");
  EXPECT_EQ(c.Err, "");
}

TEST_F(HelpOnTerminal, WithoutTerminalHelpFileNotARegularFile) {
  const std::string help = dir + "/quilven.HLP";
  const std::vector<std::pair<const char*, std::function<bool()>>> kinds{
      {"FIFO", [&] { return ::mkfifo(help.c_str(), 0600) == 0; }},
      {"device", [&] { return ::symlink("/dev/zero", help.c_str()) == 0; }},
      {"directory", [&] { return ::mkdir(help.c_str(), 0700) == 0; }},
  };
  for (const auto& [name, make] : kinds) {
    SCOPED_TRACE(name);
    std::filesystem::remove_all(help);
    ASSERT_TRUE(make());
    Captured c = RunWithoutTerminal(dir + "/");
    EXPECT_EQ(c.Status, 1);
    EXPECT_EQ(c.Out, "");
    EXPECT_EQ(c.Err, "No help available for command quilven. Press <RETURN>\r\n");
  }
}

TEST_F(HelpOnTerminal, WithoutTerminalNoHelp) {
  Captured c = RunWithoutTerminal(dir + "/");
  EXPECT_EQ(c.Status, 1);
  EXPECT_EQ(c.Out, "");
  EXPECT_EQ(c.Err, "No help available for command quilven. Press <RETURN>\r\n");
  WriteHelpLines(std::vector<std::string>(201, "x"));
  c = RunWithoutTerminal(dir + "/");
  EXPECT_EQ(c.Status, 1);
  EXPECT_EQ(c.Out, "");
  EXPECT_EQ(c.Err, "Internal HELP buffer too small (200 lines)\r\n");
}

}  // namespace
