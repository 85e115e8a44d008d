// The built program over a list of files with a terminal on one of its
// streams, read back raw and through a terminal emulator: which stream
// shows names in their visible form, the lines kept when Ctrl-C comes
// while a listed FIFO waits, and the progress line of the files.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/census_support.h"
#include "tests/pty_launcher.h"
#include "tests/whole_file.h"

namespace {

using namespace std::chrono_literals;
using testing_support::Stream;

std::string ListOf(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += name + '\0';
  return list;
}

// Opens the FIFO for writing once its reader is there, writes the bytes
// and closes it; false when no reader came within the limit. Never waits
// on a reader that does not come.
bool FeedFifo(const std::string& path, const std::string& bytes, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  int fd;
  while ((fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
    if (errno != ENXIO || std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  ::close(fd);
  return written;
}

class ListAtTerminal : public ::testing::Test {
 protected:
  // The program in the scratch directory, a session of its own with the
  // terminal (bytes as written) as its controlling one.
  void Start(std::vector<std::string> args, Stream out, Stream err, std::vector<std::string> environment = {},
             Stream in = Stream::NullDevice) {
    pty = testing_support::OpenPty(25, 80, true);
    ASSERT_GE(pty.Master, 0);
    term = vt::Open(25, 80);
    testing_support::PtyLaunch launch;
    launch.Args = std::move(args);
    launch.Environment = std::move(environment);
    launch.WorkingDirectory = dir.Path;
    launch.Stdin = in;
    launch.Stdout = out;
    launch.Stderr = err;
    if (out == Stream::Pipe && keepOutInFile) {
      launch.Stdout = Stream::NullDevice;
      launch.StdoutPath = dir.File("out");
    }
    program = testing_support::Launch(pty, launch);
    ASSERT_GT(program.Pid, 0);
  }

  void TearDown() override {
    for (int* fd : {&program.In, &program.Out, &program.Err})
      if (*fd >= 0) ::close(*fd);
    if (program.Pid > 0 && !ended) testing_support::KillAndReap(program.Pid);
    program = {};
    ended = false;
    raw.clear();
    vt::Close(term);
    testing_support::ClosePty(pty);
  }

  // What reaches the terminal for that long, kept raw and on the screen.
  void Pump(std::chrono::milliseconds span) {
    auto end = std::chrono::steady_clock::now() + span;
    do {
      std::string piece = testing_support::ReadArriving(pty.Master, 10, 0);
      raw += piece;
      vt::Feed(term, piece);
    } while (std::chrono::steady_clock::now() < end);
  }

  bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5s) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      Pump(20ms);
      if (condition()) return true;
    }
    return false;
  }

  bool AnyRowHolds(const std::string& text) { return vt::AnyRowHolds(term, text); }
  std::string Screen() { return vt::ScreenText(term); }

  // The exit code once the program ended by itself within the limit.
  int AwaitEnd(std::chrono::milliseconds limit = 10s) {
    std::optional<int> status = testing_support::WaitForEnd(program.Pid, limit, [&] { Pump(20ms); });
    Pump(50ms);
    if (!status) {
      ADD_FAILURE() << "the program did not end";
      status = testing_support::KillAndReap(program.Pid);
    }
    ended = true;
    return testing_support::ExitCodeOf(*status);
  }

  std::string Redirected(int fd) {
    std::string bytes = testing_support::ReadArriving(fd, 100, 50);
    ::close(fd);
    return bytes;
  }

  testing_support::ScratchDir dir;
  bool keepOutInFile = false;  // standard output to a file instead of a pipe
  testing_support::Pty pty;
  vt::Terminal term;
  testing_support::Launched program;
  bool ended = false;
  std::string raw;  // every byte the terminal received
};

// Only the stream at the terminal shows names in their visible form; the
// redirected one keeps their bytes as the list gives them.
TEST_F(ListAtTerminal, OnlyTheStreamAtTheTerminalShowsNamesVisible) {
  const std::string counted = "a\x1b[2Jb", missing = "m\x1b[2J\x9b";
  const std::string countedShown = "a\\x1B[2Jb", missingShown = "m\\x1B[2J\\x9B";
  struct Case {
    const char* What;
    Stream Out, Err;
  } cases[] = {{"errors at the terminal", Stream::Pipe, Stream::Terminal},
               {"lines at the terminal", Stream::Terminal, Stream::Pipe}};
  censustest::WriteFileBytes(dir.File(counted), "x\n");
  censustest::WriteFileBytes(dir.File("list"), ListOf({counted, missing}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Start({"--files0-from=list"}, c.Out, c.Err);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(AwaitEnd(), 2);
    int& pipe = c.Out == Stream::Pipe ? program.Out : program.Err;
    std::string redirected = Redirected(pipe);
    pipe = -1;
    const std::string errorLine = "Not counted, error 002 (No such file or directory): ";
    if (c.Err == Stream::Terminal) {
      EXPECT_NE(raw.find(errorLine + missingShown + "\r\n"), std::string::npos) << raw;
      EXPECT_NE(redirected.find(" " + counted + "\r\n"), std::string::npos) << redirected;
    } else {
      EXPECT_NE(raw.find(" " + countedShown + "\r\n"), std::string::npos) << raw;
      EXPECT_EQ(redirected, errorLine + missing + "\r\n");
    }
    EXPECT_EQ(raw.find('\x1b'), std::string::npos) << raw;
    TearDown();
  }
}

// A list whose second name is a FIFO with no writer: Ctrl-C while the run
// waits for it leaves the line of the first file, and nothing of a total,
// with the lines at the terminal and in a file alike.
TEST_F(ListAtTerminal, CtrlCWhileAListedFifoWaitsKeepsTheLinesCounted) {
  censustest::WriteFileBytes(dir.File("a"), "one\n");
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  censustest::WriteFileBytes(dir.File("list"), ListOf({"a", "fifo"}));
  const std::string line = "           4          1    LF          0        3 "
                           "         0          0          0   - a\r\n";
  for (bool toFile : {false, true}) {
    for (const char* threads : {"1", "4"}) {
      SCOPED_TRACE(std::string(toFile ? "to a file" : "at the terminal") + ", QUILVEN_THREADS=" + threads);
      keepOutInFile = toFile;
      Start({"--files0-from=list"}, toFile ? Stream::Pipe : Stream::Terminal, Stream::Terminal,
            {std::string("QUILVEN_THREADS=") + threads});
      ASSERT_FALSE(HasFatalFailure());
      auto lines = [&] { return toFile ? testing_support::ReadWholeFile(dir.File("out")) : raw; };
      EXPECT_TRUE(WaitFor([&] { return lines().find(line) != std::string::npos; }, 3s)) << lines();
      (void)!::write(pty.Master, "\x03", 1);
      EXPECT_EQ(AwaitEnd(), 255);
      EXPECT_NE(lines().find(line), std::string::npos) << lines();
      EXPECT_EQ(lines().find(" total\r\n"), std::string::npos) << lines();
      TearDown();
    }
  }
}

// The progress line while a member is read, by the main thread or the
// range workers: the files and bytes so far, and the member's bytes, of
// its size where that is known. A FIFO that trickles, a device that never
// ends and a large sparse file, each ended by Ctrl-C once the line showed;
// a FIFO whose writer sends nothing shows that it waits.
TEST_F(ListAtTerminal, TheProgressLineShowsWhileAMemberIsRead) {
  censustest::WriteFileBytes(dir.File("a"), "one\n");
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  int sparse = ::open(dir.File("large").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(sparse, 0);
  ASSERT_EQ(::ftruncate(sparse, off_t{1} << 40), 0);
  ::close(sparse);
  struct Case {
    const char* Member;
    const char* Threads;
    std::string Shown;  // the start of the line while the member is read
    std::string Part;   // what the line says of the member
  };
  const std::vector<Case> cases{
      {"fifo", "1", "1 of 2 files counted, ", "; file 2: "},
      {"fifo", "4", "1 of 2 files counted, ", "; file 2: "},
      {"silent fifo", "1", "1 of 2 files counted, ", "; file 2: 0 B, waiting for input"},
      {"/dev/zero", "1", "1 of 2 files counted, ", "; file 2: "},
      {"large", "1", "1 of 2 files counted, ", " of 1.10 TB ("},
      {"large", "4", "1 of 2 files counted, ", " of 1.10 TB ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Member) + ", QUILVEN_THREADS=" + c.Threads);
    const bool silent = std::string(c.Member) == "silent fifo";
    censustest::WriteFileBytes(dir.File("list"), ListOf({"a", silent ? "fifo" : c.Member}));
    keepOutInFile = true;
    Start({"--files0-from=list"}, Stream::Pipe, Stream::Terminal, {std::string("QUILVEN_THREADS=") + c.Threads});
    ASSERT_FALSE(HasFatalFailure());
    std::thread trickle;
    std::atomic<bool> stop{false};
    if (std::string(c.Member).ends_with("fifo")) {
      ::signal(SIGPIPE, SIG_IGN);  // the program may end before the writer
      trickle = std::thread([&] {
        auto end = std::chrono::steady_clock::now() + 5s;
        int fd;
        while ((fd = ::open(dir.File("fifo").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 && !stop &&
               std::chrono::steady_clock::now() < end)
          std::this_thread::sleep_for(10ms);
        while (fd >= 0 && !stop && std::chrono::steady_clock::now() < end) {
          if (!silent && ::write(fd, std::string(1000, 'x').data(), 1000) < 0 && errno != EAGAIN) break;
          std::this_thread::sleep_for(100ms);
        }
        if (fd >= 0) ::close(fd);
      });
    }
    auto shown = [&] {
      for (int row = 1; row <= 25; ++row) {
        std::string text = vt::RowText(term, row);
        if (text.starts_with(c.Shown) && text.find(c.Part) != std::string::npos) return true;
      }
      return false;
    };
    EXPECT_TRUE(WaitFor(shown, 4s)) << Screen();
    (void)!::write(pty.Master, "\x03", 1);
    EXPECT_EQ(AwaitEnd(), 255);
    stop = true;
    if (trickle.joinable()) trickle.join();
    TearDown();
  }
}

// Failures in a row from a list that comes slowly: the progress line is
// blanked before each failure's line, and after the last of two failures
// that come at once it is back while the next name, a FIFO, waits.
TEST_F(ListAtTerminal, TheProgressLineIsBlankedForAFailureAndBackAtOnce) {
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  keepOutInFile = true;
  Start({"--files0-from=-"}, Stream::Pipe, Stream::Terminal, {"QUILVEN_THREADS=1"}, Stream::Pipe);
  ASSERT_FALSE(HasFatalFailure());
  auto send = [&](const std::string& bytes) { (void)!::write(program.In, bytes.data(), bytes.size()); };
  bool shown = false;
  for (auto end = std::chrono::steady_clock::now() + 5s; !shown && std::chrono::steady_clock::now() < end;) {
    send(ListOf({"missing"}));
    Pump(100ms);
    shown = AnyRowHolds(" files counted, 0 B");
  }
  ASSERT_TRUE(shown) << Screen();
  send(ListOf({"missing", "missing", "fifo"}));
  Pump(500ms);
  size_t failures = 0;
  for (size_t at = 0; (at = raw.find("Not counted", at)) != std::string::npos; ++at, ++failures) {
    // The line before it ended, or the progress line was blanked by spaces.
    bool blanked = at == 0 || raw[at - 1] == '\n' || (at >= 2 && raw[at - 1] == '\r' && raw[at - 2] == ' ');
    EXPECT_TRUE(blanked) << "failure " << failures << " written over the progress line: "
                         << raw.substr(at > 40 ? at - 40 : 0, 80);
  }
  EXPECT_GE(failures, 3u);
  auto [column, row] = vt::Cursor(term);
  EXPECT_EQ(vt::RowText(term, row), std::to_string(failures) + " files counted, 0 B") << Screen();
  EXPECT_EQ(column, 1);
}

// A list in a regular file with only standard error at the terminal: its
// names are counted for the progress line's total, the last one without
// its NUL too, and then read from the start. The line shows while the
// second FIFO waits for its writer.
TEST_F(ListAtTerminal, TheProgressTotalOfARegularListAndTheListReadFromItsStart) {
  ASSERT_EQ(::mkfifo(dir.File("first").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(dir.File("last").c_str(), 0600), 0);
  censustest::WriteFileBytes(dir.File("list"), std::string("first") + '\0' + "last");
  keepOutInFile = true;
  Start({"--files0-from=list"}, Stream::Pipe, Stream::Terminal, {"QUILVEN_THREADS=1"});
  ASSERT_FALSE(HasFatalFailure());
  // The first FIFO's writer comes after the line's first second.
  Pump(1300ms);
  ASSERT_TRUE(FeedFifo(dir.File("first"), "x", 1s)) << "the list was not read";
  EXPECT_TRUE(WaitFor([&] { return AnyRowHolds("1 of 2 files counted, 1 B"); }, 3s)) << Screen();
  EXPECT_TRUE(FeedFifo(dir.File("last"), "yz", 2s));
  EXPECT_EQ(AwaitEnd(), 0);
  std::string out = testing_support::ReadWholeFile(dir.File("out"));
  EXPECT_NE(out.find(" first\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" last\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("           3          0  none "), std::string::npos) << out;
}

}  // namespace
