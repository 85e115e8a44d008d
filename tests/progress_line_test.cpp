// The progress line as a person meets it at a terminal, read through a
// terminal emulator: its text, the wait of a stream, a narrow terminal, a
// job in the background, Ctrl-Z and Ctrl-C while it shows; and never on a
// standard error that is no terminal, nor in the census's first second.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/progress.h"
#include "tests/pty_launcher.h"
#include "tests/scratch_dir.h"
#include "tests/whole_file.h"

namespace {

using namespace std::chrono_literals;
using testing_support::Launched;
using testing_support::PtyLaunch;
using testing_support::SessionKind;
using testing_support::Stream;

TEST(ProgressText, SizesInThreeFiguresPercentRateAndTimeLeft) {
  const std::pair<int64_t, const char*> sizes[] = {
      {0, "0 B"},          {999, "999 B"},          {1000, "1.00 kB"},      {12345, "12.3 kB"},
      {999499, "999 kB"},  {999500, "1.00 MB"},     {480000000, "480 MB"},  {1120000000, "1.12 GB"},
      {32200000000, "32.2 GB"}, {int64_t{4} << 50, "4.50 PB"}};
  for (const auto& [bytes, text] : sizes) EXPECT_EQ(platform::FormatSize(bytes), text) << bytes;
  EXPECT_EQ(platform::FormatDuration(65), "1:05");
  EXPECT_EQ(platform::FormatDuration(719.6), "12:00");
  EXPECT_EQ(platform::FormatDuration(3723), "1:02:03");

  EXPECT_EQ(platform::ProgressText(1120000000, 32200000000, 1120.0 / 480, false),
            "1.12 GB of 32.2 GB (3%), 480 MB/s, 1:05 left");
  EXPECT_EQ(platform::ProgressText(12300000, -1, 2.0, false), "12.3 MB counted, 6.15 MB/s");
  EXPECT_EQ(platform::ProgressText(12300000, -1, 2.0, true), "12.3 MB counted, waiting for input");
  // The percentage rounded down: 34% at 34.7%, and 99% until the end.
  EXPECT_EQ(platform::ProgressText(347, 1000, 1.0, false), "347 B of 1.00 kB (34%), 347 B/s, 0:02 left");
  EXPECT_EQ(platform::ProgressText(9999, 10000, 1.0, false), "10.0 kB of 10.0 kB (99%), 10.0 kB/s, 0:00 left");
  // A run over a list, and the member being read.
  EXPECT_EQ(platform::FilesText(2, 5, 2620000000), "2 of 5 files counted, 2.62 GB");
  EXPECT_EQ(platform::FilesText(12, -1, 480000000), "12 files counted, 480 MB");
  EXPECT_EQ(platform::MemberText(1120000000, 32200000000, 1120.0 / 480, false),
            "1.12 GB of 32.2 GB (3%), 1:05 left");
  EXPECT_EQ(platform::MemberText(347, 1000, 1.0, true), "347 B of 1.00 kB (34%), waiting for input");
  EXPECT_EQ(platform::MemberText(2000, 1000, 1.0, false), "2.00 kB of 1.00 kB (100%)");
  EXPECT_EQ(platform::MemberText(12300000, -1, 2.0, false), "12.3 MB, 6.15 MB/s");
  EXPECT_EQ(platform::MemberText(12300000, -1, 2.0, true), "12.3 MB, waiting for input");
  // A file that grew past its size at the start: no more than 100%, no time left.
  EXPECT_EQ(platform::ProgressText(2000, 1000, 1.0, false), "2.00 kB of 1.00 kB (100%), 2.00 kB/s");
}

// The program on a pseudo-terminal, its standard input a pipe that the test
// writes, its standard error the terminal (or a pipe), the report in a file.
class ProgressLine : public ::testing::Test {
 protected:
  void Start(SessionKind session, int columns = 80, Stream stderrTo = Stream::Terminal,
             std::vector<std::string> args = {"/D:OFF"}) {
    pty = testing_support::OpenPty(25, columns);
    ASSERT_GE(pty.Master, 0);
    term = vt::Open(25, columns);
    PtyLaunch launch;
    launch.Args = std::move(args);
    launch.Session = session;
    launch.Stdin = Stream::Pipe;
    launch.StdoutPath = dir.File("report.txt");
    launch.Stderr = stderrTo;
    program = testing_support::Launch(pty, launch);
    ASSERT_GT(program.Pid, 0);
    started = std::chrono::steady_clock::now();
  }

  void TearDown() override {
    if (program.In >= 0) ::close(program.In);
    if (program.Err >= 0) ::close(program.Err);
    if (program.Pid > 0 && !ended) testing_support::KillAndReap(program.Pid);
    vt::Close(term);
    testing_support::ClosePty(pty);
  }

  void Pump(int ms) {
    testing_support::FeedArriving(pty.Master, term, ms, 0, [&] {
      for (int row = 1; row <= 25; ++row) {
        std::string text = vt::RowText(term, row);
        if (text.size() > widest.size()) widest = text;
        if (!text.empty() && std::chrono::steady_clock::now() - started < 900ms) early = text;
      }
    });
  }

  void Write(const std::string& bytes) { (void)!::write(program.In, bytes.data(), bytes.size()); }

  // Writes 1000 bytes every 50 ms for that long.
  void FeedSlowly(std::chrono::milliseconds span) {
    auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
      Write(std::string(1000, 'x'));
      Pump(50);
    }
  }

  bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5s) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      Pump(20);
      if (condition()) return true;
    }
    return false;
  }

  bool AnyRowHolds(const std::string& text) { return vt::AnyRowHolds(term, text); }
  std::string Screen() { return vt::ScreenText(term); }

  // Closes the input and waits for the end; the exit code.
  int Finish() {
    ::close(program.In);
    program.In = -1;
    std::optional<int> status = testing_support::WaitForEnd(program.Pid, 10s, [&] { Pump(20); });
    Pump(50);
    if (!status) status = testing_support::KillAndReap(program.Pid);
    ended = true;
    return testing_support::ExitCodeOf(*status);
  }

  std::string Report() { return testing_support::ReadWholeFile(dir.File("report.txt")); }

  char JobState() {
    std::string all = testing_support::ReadWholeFile("/proc/" + std::to_string(program.Job) + "/stat");
    size_t close = all.rfind(')');
    return close == std::string::npos || close + 2 >= all.size() ? '?' : all[close + 2];
  }

  testing_support::ScratchDir dir;
  testing_support::Pty pty;
  vt::Terminal term;
  Launched program;
  bool ended = false;
  std::chrono::steady_clock::time_point started;
  std::string widest;  // the longest row seen
  std::string early;   // a row seen in the census's first 0.9 s
};

TEST_F(ProgressLine, ShownWhileAStreamWaitsThenErased) {
  Start(SessionKind::ControllingTerminal);
  Write(std::string(1000, 'x'));
  EXPECT_TRUE(WaitFor([&] { return vt::RowText(term, 1) == "1.00 kB counted, waiting for input"; }))
      << Screen();
  EXPECT_EQ(early, "") << "drawn in the first second";
  FeedSlowly(1s);
  EXPECT_NE(vt::RowText(term, 1).find(" kB counted, "), std::string::npos) << Screen();
  EXPECT_EQ(Finish(), 0);
  EXPECT_EQ(Screen(), std::string(25, '|'));
  EXPECT_EQ(vt::Cursor(term), std::make_pair(1, 1));
  EXPECT_NE(Report().find(" chars, with"), std::string::npos);
}

// The line is drawn from the census's first second on: by 1.25 s, and
// seen here within 2 s whatever the load of the machine.
TEST_F(ProgressLine, ShownWhileAStreamHasSentNothingYet) {
  Start(SessionKind::ControllingTerminal);
  EXPECT_TRUE(WaitFor([&] { return vt::RowText(term, 1) == "0 B counted, waiting for input"; }, 2s))
      << Screen();
  EXPECT_EQ(early, "") << "drawn in the first second";
  Write(std::string(1000, 'x'));
  EXPECT_EQ(Finish(), 0);
  EXPECT_EQ(Screen(), std::string(25, '|'));
  EXPECT_NE(Report().find("1000 chars, with"), std::string::npos) << Report();
}

// A list whose names fail one after another: each failure's line stands on
// a row of its own, and the line of the files comes back after it rather
// than waiting for a second without failures.
TEST_F(ProgressLine, FilesOfAListShownWhileNamesFailAlongTheWay) {
  Start(SessionKind::ControllingTerminal, 80, Stream::Terminal, {"--files0-from=-"});
  bool seen = false;
  for (auto end = std::chrono::steady_clock::now() + 2500ms; std::chrono::steady_clock::now() < end;) {
    Write(std::string("missing") + '\0');
    Pump(100);
    seen = seen || AnyRowHolds(" files counted, ");
  }
  EXPECT_TRUE(seen) << Screen();
  EXPECT_EQ(Finish(), 2);
}

// At 40 columns the line fits; at 30 it is cut to 29, so that it never
// wraps, and the blank takes it all away.
class NarrowTerminal : public ProgressLine, public ::testing::WithParamInterface<int> {};

TEST_P(NarrowTerminal, LineCutToTheWidthAndNothingLeftAfter) {
  int columns = GetParam();
  Start(SessionKind::ControllingTerminal, columns);
  Write(std::string(1000, 'x'));
  ASSERT_TRUE(WaitFor([&] { return AnyRowHolds("1.00 kB counted, waiting for"); })) << Screen();
  FeedSlowly(600ms);
  EXPECT_EQ(Finish(), 0);
  EXPECT_EQ(widest, columns == 40 ? "1.00 kB counted, waiting for input" : "1.00 kB counted, waiting for");
  EXPECT_EQ(Screen(), std::string(25, '|'));
}

INSTANTIATE_TEST_SUITE_P(Columns, NarrowTerminal, ::testing::Values(40, 30));

TEST_F(ProgressLine, NotDrawnByAJobInTheBackground) {
  Start(SessionKind::BackgroundJob);
  FeedSlowly(1600ms);
  EXPECT_EQ(Finish(), 0);
  EXPECT_EQ(widest, "");
  EXPECT_NE(Report().find(" chars, with"), std::string::npos);
}

TEST_F(ProgressLine, CtrlZBlanksItSoThatTheEchoStandsAlone) {
  Start(SessionKind::ForegroundJob);
  Write(std::string(1000, 'x'));
  ASSERT_TRUE(WaitFor([&] { return vt::RowText(term, 1).starts_with("1.00 kB counted"); })) << Screen();
  (void)!::write(pty.Master, "\x1a", 1);
  ASSERT_TRUE(WaitFor([&] { return JobState() == 'T'; })) << "not stopped";
  Pump(100);
  EXPECT_EQ(vt::RowText(term, 1), "^Z");
  ::kill(program.Job, SIGCONT);
  EXPECT_EQ(Finish(), 0);
  EXPECT_NE(Report().find(" chars, with"), std::string::npos);
}

TEST_F(ProgressLine, CtrlCBlanksItSoThatTheEchoStandsAlone) {
  Start(SessionKind::ControllingTerminal);
  Write(std::string(1000, 'x'));
  ASSERT_TRUE(WaitFor([&] { return vt::RowText(term, 1).starts_with("1.00 kB counted"); })) << Screen();
  (void)!::write(pty.Master, "\x03", 1);
  std::optional<int> status = testing_support::WaitForEnd(program.Pid, 5s, [&] { Pump(20); });
  ASSERT_TRUE(status.has_value());
  ended = true;
  Pump(50);
  EXPECT_EQ(testing_support::ExitCodeOf(*status), 255);
  EXPECT_EQ(vt::RowText(term, 1), "^C");
  EXPECT_EQ(vt::RowText(term, 2), "");
  EXPECT_EQ(vt::Cursor(term), std::make_pair(1, 2));
}

// The same slow stream with standard error a pipe: nothing of the line, not
// even after its first second.
TEST_F(ProgressLine, NeverOnAStandardErrorThatIsNoTerminal) {
  Start(SessionKind::ControllingTerminal, 80, Stream::Pipe);
  Write(std::string(1000, 'x'));
  Pump(1300);
  FeedSlowly(500ms);
  EXPECT_EQ(Finish(), 0);
  std::string err = testing_support::ReadArriving(program.Err, 100, 50);
  EXPECT_EQ(err, "");
  EXPECT_EQ(Screen(), std::string(25, '|'));
}

}  // namespace
