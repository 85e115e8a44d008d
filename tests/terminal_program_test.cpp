// The real program with its standard output or standard error on a
// pseudo-terminal: the report's character columns as glyphs in their cells
// (read through a terminal emulator), outside texts in their visible form,
// and the same runs redirected, byte for byte as they always were.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/glyphs.h"
#include "tests/pty_launcher.h"
#include "tests/scratch_dir.h"
#include "tests/whole_file.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ScratchDir;

struct PtyRun {
  std::vector<std::string> Args;
  std::string Program = QUILVEN_BINARY;
  std::string Directory;       // the working directory; empty: the test's own
  bool StdoutOnTerminal = false;
  bool StderrOnTerminal = false;
  std::string StdoutFile;      // standard output to this file instead of a pipe
  std::string ExtraEnvironment;  // one NAME=value string beside TERM; empty: none
};

// An argument that stands for the pseudo-terminal's own name.
const std::string TerminalName = "<the terminal>";

struct Seen {
  std::string Terminal;  // every byte that reached the terminal
  std::string Out, Err;  // what went to the pipes
  int ExitCode = -1;
};

void ReadInto(int& fd, std::string& into) {
  char buffer[4096];
  ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n > 0) {
    into.append(buffer, static_cast<size_t>(n));
  } else if (n == 0 || errno != EINTR) {
    ::close(fd);  // end of a pipe; EIO once the terminal's last writer is gone
    fd = -1;
  }
}

// Runs the program in a session of its own without a controlling terminal
// (so the help viewer's messages take standard error), with standard input
// on /dev/null and the chosen streams on a pseudo-terminal that passes the
// bytes through unchanged.
Seen RunOnPty(const PtyRun& run) {
  Seen seen;
  testing_support::Pty pty = testing_support::OpenPty(25, 80, true);
  if (pty.Master < 0) return seen;
  using testing_support::Stream;
  testing_support::PtyLaunch launch;
  launch.Program = run.Program;
  launch.Args = run.Args;
  for (std::string& a : launch.Args)
    if (a == TerminalName) a = pty.SlaveName;
  if (!run.ExtraEnvironment.empty()) launch.Environment = {run.ExtraEnvironment};
  launch.WorkingDirectory = run.Directory;
  launch.Session = testing_support::SessionKind::NoControllingTerminal;
  launch.Stdout = run.StdoutOnTerminal ? Stream::Terminal : Stream::Pipe;
  launch.StdoutPath = run.StdoutFile;
  launch.Stderr = run.StderrOnTerminal ? Stream::Terminal : Stream::Pipe;
  testing_support::Launched program = testing_support::Launch(pty, launch);
  int fds[3] = {pty.Master, program.Out, program.Err};
  std::string* into[3] = {&seen.Terminal, &seen.Out, &seen.Err};
  auto readReady = [&](int timeoutMs) {
    pollfd p[3];
    for (int k = 0; k < 3; ++k) p[k] = {fds[k], POLLIN, 0};
    if (::poll(p, 3, timeoutMs) <= 0) return false;
    for (int k = 0; k < 3; ++k)
      if (fds[k] >= 0 && (p[k].revents & (POLLIN | POLLHUP | POLLERR))) ReadInto(fds[k], *into[k]);
    return true;
  };
  std::optional<int> status =
      testing_support::WaitForEnd(program.Pid, std::chrono::seconds(20), [&] { readReady(50); });
  if (!status) {
    ADD_FAILURE() << "the program did not end";
    status = testing_support::KillAndReap(program.Pid);
  }
  while (readReady(0)) {
  }
  for (int k = 1; k < 3; ++k)
    if (fds[k] >= 0) ::close(fds[k]);
  if (fds[0] < 0) pty.Master = -1;  // closed by ReadInto at its end
  testing_support::ClosePty(pty);
  seen.ExitCode = testing_support::ExitCodeOf(*status);
  return seen;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

std::string WithoutTrailingBlanks(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

const std::string Letter = std::string(QUILVEN_SOURCE_DIR) + "/samples/letter.txt";
const std::string HeaderStart = " QUILVEN   v. " QUILVEN_VERSION "          At: ";

// Every byte once, then ESC followed by each byte from 80h on: every byte
// that is named by itself, in the table, in partner lines and in the ESC
// list.
std::string AllBytes() {
  std::string bytes;
  for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
  for (int c = 128; c < 256; ++c) bytes += std::string{'\x1b', static_cast<char>(c)};
  return bytes;
}

// The reports these runs have always written, after the two header lines.
struct Expected {
  const char* Golden;
  std::vector<std::string> Options;
};
const Expected Reports[] = {
    {"letter-T-E.report", {"/T", "/E"}},
    {"allbytes-T-E.report", {"/T", "/E"}},
    {"allbytes-T-E-C1.report", {"/T", "/E", "/C1"}},
};

std::string InputFor(const Expected& e, const ScratchDir& dir) {
  if (std::string(e.Golden).starts_with("letter")) return Letter;
  std::string path = dir.File("allbytes.bin");
  WriteBytes(path, AllBytes());
  return path;
}

std::string Golden(const Expected& e) {
  return testing_support::ReadWholeFile(std::string(QUILVEN_SOURCE_DIR) + "/tests/data/" + e.Golden);
}

vt::Terminal ScreenOf(const std::string& bytes, int rows) {
  vt::Terminal term = vt::Open(rows, 80);
  vt::Feed(term, bytes);
  return term;
}

TEST(ReportAtTerminal, NationalLettersOfTheLetterShowTheirGlyphsInTheirCells) {
  PtyRun run;
  run.Args = {Letter, "/T", "/E"};
  run.StdoutOnTerminal = true;
  Seen seen = RunOnPty(run);
  ASSERT_EQ(seen.ExitCode, 0) << seen.Err;
  vt::Terminal term = ScreenOf(seen.Terminal, 100);
  EXPECT_EQ(vt::RowText(term, 1).substr(0, HeaderStart.size()), HeaderStart);
  EXPECT_EQ(vt::RowText(term, 2), "    In file: " + fs::canonical(Letter).string());

  const std::vector<std::pair<std::string, std::string>> national{
      {"81", "81 129 ü         1"},
      {"82", "82 130 é         1"},
      {"86", "86 134 å         5    &  8F 143 Å         3 ->           8"},
      {"8F", "8F 143 Å         3"},
      {"91", "91 145 æ         2    &  92 146 Æ         1 ->           3"},
      {"92", "92 146 Æ         1"},
      {"9B", "9B 155 ø         4    &  9D 157 Ø         2 ->           6"},
      {"9D", "9D 157 Ø         2"},
  };
  // Every other line is ASCII and reads as it always did.
  std::vector<std::string> lines = SplitLines(Golden(Reports[0]));
  int found = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string expected = WithoutTrailingBlanks(lines[i]);
    for (const auto& [code, row] : national)
      if (expected.starts_with(code + " 1")) {
        expected = row;
        ++found;
      }
    EXPECT_EQ(vt::RowText(term, static_cast<int>(i) + 3), expected) << "line " << i + 3;
  }
  EXPECT_EQ(found, 8);
  int aRing = 1;  // the row of 86h
  while (aRing < 100 && !vt::RowText(term, aRing).starts_with("86 ")) ++aRing;
  EXPECT_EQ(vt::CharAt(term, 8, aRing), U'å');
  EXPECT_EQ(vt::CharAt(term, 9, aRing), U' ');
  EXPECT_EQ(vt::CharAt(term, 18, aRing), U'5');
  EXPECT_EQ(vt::CharAt(term, 33, aRing), U'Å');
  EXPECT_EQ(vt::CharAt(term, 43, aRing), U'3');
  EXPECT_EQ(vt::CharAt(term, 58, aRing), U'8');
  vt::Close(term);
}

// Each line as the terminal shows it: the report's bytes with every byte
// from 80h on (only names hold them) as its glyph.
std::string AsShown(const std::string& line) {
  std::string shown;
  for (char c : line) {
    auto code = static_cast<uint8_t>(c);
    if (code < 0x80) {
      shown += c;
    } else {
      platform::AppendGlyph(shown, code);
    }
  }
  return WithoutTrailingBlanks(shown);
}

TEST(ReportAtTerminal, EveryByteNamedByItselfShowsItsGlyphInTheNameColumn) {
  ScratchDir dir;
  for (const Expected& e : {Reports[1], Reports[2]}) {
    SCOPED_TRACE(e.Golden);
    PtyRun run;
    run.Args = {InputFor(e, dir)};
    run.Args.insert(run.Args.end(), e.Options.begin(), e.Options.end());
    run.StdoutOnTerminal = true;
    Seen seen = RunOnPty(run);
    ASSERT_EQ(seen.ExitCode, 0) << seen.Err;
    std::vector<std::string> lines = SplitLines(Golden(e));
    vt::Terminal term = ScreenOf(seen.Terminal, static_cast<int>(lines.size()) + 3);
    for (size_t i = 0; i < lines.size(); ++i)
      EXPECT_EQ(vt::RowText(term, static_cast<int>(i) + 3), AsShown(lines[i])) << "line " << i + 3;
    // The name column of an ESC combination: ESC 9Bh shows o-slash (ESC
    // with /C1).
    bool withC1 = e.Options.size() == 3;
    int escRow = 3 + static_cast<int>(lines.size()) - 128 + (0x9B - 0x80);
    EXPECT_EQ(vt::RowText(term, escRow).substr(0, 5), "1B 9B");
    EXPECT_EQ(vt::CharAt(term, 23, escRow), withC1 ? U'E' : U'ø');
    vt::Close(term);
  }
}

TEST(ReportRedirected, ByteForByteAsBeforeInFilesPipesAndReportFiles) {
  ScratchDir dir;
  for (const Expected& e : Reports) {
    SCOPED_TRACE(e.Golden);
    std::string input = InputFor(e, dir);
    std::string header2 = "    In file: " + fs::canonical(input).string() + "\r\n";
    auto check = [&](const std::string& report, const char* where) {
      SCOPED_TRACE(where);
      size_t end1 = report.find("\r\n");
      ASSERT_NE(end1, std::string::npos);
      EXPECT_EQ(report.substr(0, HeaderStart.size()), HeaderStart);
      EXPECT_EQ(end1, HeaderStart.size() + 17);
      EXPECT_EQ(report.substr(end1 + 2), header2 + Golden(e));
    };
    PtyRun run;
    run.Args = {input};
    run.Args.insert(run.Args.end(), e.Options.begin(), e.Options.end());
    Seen piped = RunOnPty(run);
    EXPECT_EQ(piped.ExitCode, 0);
    check(piped.Out, "pipe");

    run.StdoutFile = dir.File("stdout.txt");
    EXPECT_EQ(RunOnPty(run).ExitCode, 0);
    check(testing_support::ReadWholeFile(run.StdoutFile), "file");

    // A report file stays raw while standard output is a terminal.
    run.StdoutFile.clear();
    run.StdoutOnTerminal = true;
    run.Args.insert(run.Args.begin() + 1, dir.File("report.txt"));
    Seen seen = RunOnPty(run);
    EXPECT_EQ(seen.ExitCode, 0);
    EXPECT_EQ(seen.Terminal, "");
    check(testing_support::ReadWholeFile(dir.File("report.txt")), "report file");

    // So does a report file that is itself a terminal.
    run.StdoutOnTerminal = false;
    run.Args[1] = TerminalName;
    seen = RunOnPty(run);
    EXPECT_EQ(seen.ExitCode, 0);
    EXPECT_EQ(seen.Out + seen.Err, "");
    check(seen.Terminal, "report file on the terminal");
  }
}

// Names and arguments that would act on a terminal, with the form in which
// a terminal is to show them.
struct Hostile {
  const char* What;
  std::string Raw;
  std::string Visible;
};
const Hostile HostileTexts[] = {
    {"clear screen", "a\x1b[2Jb", "a\\x1B[2Jb"},
    {"bell", "bel\a", "bel\\x07"},
    {"lone CSI byte", "x\x9b" "2J", "x\\x9B2J"},
    {"invalid UTF-8", "bad\xc3(\xff", "bad\\xC3(\\xFF"},
    {"C1 CSI in UTF-8", "c1\xc2\x9b" "1m", "c1\\xC2\\x9B1m"},
    {"title, then a bell", "t\x1b]0;owned\a", "t\\x1B]0;owned\\x07"},
    {"valid national letters", "bl\xc3\xa5", "bl\xc3\xa5"},
};

// The run, at the terminal and redirected, and its line as each is to
// show it.
void ExpectBothWays(PtyRun run, const std::string& atTerminal, const std::string& redirected,
                    int exitCode, bool onStdout) {
  (onStdout ? run.StdoutOnTerminal : run.StderrOnTerminal) = true;
  Seen seen = RunOnPty(run);
  EXPECT_EQ(seen.ExitCode, exitCode);
  EXPECT_EQ(seen.Terminal.substr(0, seen.Terminal.find("\r\n") + 2), atTerminal) << "at the terminal";
  (onStdout ? run.StdoutOnTerminal : run.StderrOnTerminal) = false;
  seen = RunOnPty(run);
  EXPECT_EQ(seen.ExitCode, exitCode);
  EXPECT_EQ(seen.Terminal, "");
  std::string& stream = onStdout ? seen.Out : seen.Err;
  EXPECT_EQ(stream.substr(0, stream.find("\r\n") + 2), redirected) << "redirected";
}

std::string SecondLine(const std::string& text) {
  size_t start = text.find("\r\n") + 2;
  return text.substr(start, text.find("\r\n", start) + 2 - start);
}

// Figures that fill their fields: 10000000 times ESC A on a line, then a
// line of 12000000 NUL. The design's layout lets such figures touch; at a
// terminal each gets one blank before it.
std::string FullFieldsInput(const ScratchDir& dir) {
  std::string path = dir.File("full-fields.bin");
  std::string bytes;
  bytes.reserve(32000002);
  for (int i = 0; i < 10000000; ++i) bytes += "\x1b" "A";
  WriteBytes(path, bytes + "\n" + std::string(12000000, '\0') + "\n");
  return path;
}

TEST(ReportAtTerminal, FiguresThatFillTheirFieldsGetOneBlankBefore) {
  ScratchDir dir;
  PtyRun run;
  run.Args = {FullFieldsInput(dir), "/E"};
  run.StdoutOnTerminal = true;
  Seen seen = RunOnPty(run);
  ASSERT_EQ(seen.ExitCode, 0) << seen.Err;
  vt::Terminal term = ScreenOf(seen.Terminal, 25);
  const std::vector<std::string> expected{
      "00   0 NUL 12000000",
      "0A  10 LF        2",
      "1B  27 ESC 10000000",
      "41  65 A   10000000",
      "",
      " Total:     32000002 chars, with        2 LF's",
      " Min, mean and max line length:  12000000 16000001.00 20000000",
      " Found 0 CR-LF combinations",
      "",
      " Total 10000000 ESC kombinations found:",
      "1B 41   27  65   ESC  A   10000000",
      "",
  };
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(vt::RowText(term, static_cast<int>(i) + 3), expected[i]) << "row " << i + 3;
  vt::Close(term);
}

TEST(ReportRedirected, FiguresThatFillTheirFieldsTouchAsTheyAlwaysHave) {
  ScratchDir dir;
  PtyRun run;
  run.Args = {FullFieldsInput(dir), "/E"};
  run.StderrOnTerminal = true;
  Seen seen = RunOnPty(run);
  ASSERT_EQ(seen.ExitCode, 0) << seen.Err;
  EXPECT_EQ(seen.Terminal, "");
  std::vector<std::string> lines = SplitLines(seen.Out);
  const std::vector<std::string> expected{
      "00   0 NUL12000000",
      "0A  10 LF        2",
      "1B  27 ESC10000000",
      "41  65 A  10000000",
      "",
      " Total:     32000002 chars, with        2 LF's ",
      " Min, mean and max line length: 1200000016000001.0020000000",
      " Found 0 CR-LF combinations ",
      "",
      " Total 10000000 ESC kombinations found: ",
      "1B 41   27  65   ESC  A  10000000",
  };
  ASSERT_EQ(lines.size(), expected.size() + 2) << seen.Out;
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(lines[i + 2], expected[i]) << "line " << i + 3;
}

TEST(HostileText, HeaderPathOnStandardOutput) {
  for (const Hostile& h : HostileTexts) {
    SCOPED_TRACE(h.What);
    ScratchDir dir;
    WriteBytes(dir.File(h.Raw + ".txt"), "x");
    PtyRun run;
    run.Args = {h.Raw + ".txt", "/D:OFF"};
    run.Directory = dir.Path;
    run.StdoutOnTerminal = true;
    Seen seen = RunOnPty(run);
    EXPECT_EQ(seen.ExitCode, 0);
    EXPECT_EQ(SecondLine(seen.Terminal), "    In file: " + dir.File(h.Visible) + ".txt\r\n");
    run.StdoutOnTerminal = false;
    seen = RunOnPty(run);
    EXPECT_EQ(SecondLine(seen.Out), "    In file: " + dir.File(h.Raw) + ".txt\r\n");
  }
}

TEST(HostileText, ParameterErrorsOnStandardError) {
  for (const Hostile& h : HostileTexts) {
    SCOPED_TRACE(h.What);
    ScratchDir dir;
    PtyRun run;
    run.Directory = dir.Path;
    run.Args = {h.Raw + ".txt"};
    ExpectBothWays(run, "Parameters: File not known, parameter: " + h.Visible + ".txt\r\n",
                   "Parameters: File not known, parameter: " + h.Raw + ".txt\r\n", 2, false);
    run.Args = {"/E:" + h.Raw};
    ExpectBothWays(run, "Parameters: Illegal ON/OFF option: /ESCLIST:" + h.Visible + "\r\n",
                   "Parameters: Illegal ON/OFF option: /ESCLIST:" + h.Raw + "\r\n", 2, false);
  }
}

TEST(HostileText, WorkerCountFromTheEnvironmentOnStandardError) {
  for (const Hostile& h : HostileTexts) {
    SCOPED_TRACE(h.What);
    ScratchDir dir;
    WriteBytes(dir.File("in.txt"), "x");
    PtyRun run;
    run.Directory = dir.Path;
    run.Args = {"in.txt"};
    run.ExtraEnvironment = "QUILVEN_THREADS=" + h.Raw;
    auto line = [](const std::string& value) {
      return "QUILVEN_THREADS must be a whole number from 1 to 256, not \"" + value + "\"\r\n";
    };
    ExpectBothWays(run, line(h.Visible), line(h.Raw), 2, false);
  }
}

// The no-help message is shown in code page 865 glyphs, as the program's
// own texts are; the program's name in it is first made visible at a
// terminal.
std::string InGlyphs(const std::string& text) {
  std::string shown;
  for (char c : text) {
    auto code = static_cast<uint8_t>(c);
    if (platform::IsConsoleControl(code)) {
      shown += c;
    } else {
      platform::AppendGlyph(shown, code);
    }
  }
  return shown;
}

TEST(HostileText, ProgramNameInTheNoHelpMessageOnStandardError) {
  for (const Hostile& h : HostileTexts) {
    SCOPED_TRACE(h.What);
    ScratchDir dir;
    PtyRun run;
    run.Program = dir.File(h.Raw);
    fs::copy_file(QUILVEN_BINARY, run.Program);
    fs::permissions(run.Program, fs::perms::owner_all);
    auto message = [](const std::string& name) {
      return InGlyphs("No help available for command " + name + ". Press <RETURN>") + "\r\n";
    };
    ExpectBothWays(run, message(h.Visible), message(h.Raw), 1, false);
  }
}

TEST(HostileText, RuntimeErrorLineNamesNoFile) {
  ScratchDir dir;
  WriteBytes(dir.File("in.txt"), "x");
  PtyRun run;
  run.Args = {"--", dir.File("in.txt"), dir.File("nodir/") + HostileTexts[0].Raw};
  // The line goes to standard error alone, a terminal or not.
  const std::string line = "Runtime error 002 at create report file.\r\n";
  run.StderrOnTerminal = true;
  Seen seen = RunOnPty(run);
  EXPECT_EQ(seen.ExitCode, 2);
  EXPECT_EQ(seen.Terminal, line);
  EXPECT_EQ(seen.Out, "");
  run.StderrOnTerminal = false;
  run.StdoutOnTerminal = true;
  seen = RunOnPty(run);
  EXPECT_EQ(seen.ExitCode, 2);
  EXPECT_EQ(seen.Terminal, "");
  EXPECT_EQ(seen.Err, line);
}

}  // namespace
