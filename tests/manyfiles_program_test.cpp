// The built program over a list of files: the list from standard input, a
// FIFO in the list, the command lines that are refused before any file is
// touched, a full output, and Ctrl-C leaving only whole lines.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <initializer_list>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/census_support.h"
#include "tests/program_runner.h"

namespace {

using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::RunSpec;

// Texts joined without a temporary for each piece.
std::string Joined(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (std::string_view piece : pieces) text.append(piece);
  return text;
}

RunSpec Spec(std::vector<std::string> args, const std::string& directory) {
  RunSpec spec;
  spec.Args = std::move(args);
  spec.StdinPath = "/dev/null";
  spec.WorkingDirectory = directory;
  return spec;
}

TEST(ManyFilesProgram, TheListFromStandardInputWithTheOptions) {
  censustest::ScratchDir dir;
  censustest::WriteFileBytes(dir.File("a"), "x\x1a" "yz\n");
  RunSpec spec = Spec({"--files0-from=-", "/S"}, dir.Path);
  spec.StdinPath.clear();
  spec.Stdin = Joined({"a", std::string_view("\0", 1), "a"});
  RunResult r = RunProgram(spec);
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Out,
            "       bytes         lf  ends       crlf  longest        esc   controls       high sub name\r\n"
            "           2          0  none          0        -          0          0          0 yes a\r\n"
            "           2          0  none          0        -          0          0          0 yes a\r\n"
            "           4          0  none          0        -          0          0          0 yes total\r\n");
}

TEST(ManyFilesProgram, AFifoIsCountedAsASingleInputWouldBe) {
  censustest::ScratchDir dir;
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  censustest::WriteFileBytes(dir.File("list"), Joined({"fifo", std::string_view("\0", 1)}));
  std::thread writer([&] {
    int fd = ::open(dir.File("fifo").c_str(), O_WRONLY);
    if (fd >= 0) {
      (void)!::write(fd, "ab\r\n", 4);
      ::close(fd);
    }
  });
  RunResult r = RunProgram(Spec({"--json", "--files0-from=list"}, dir.Path));
  writer.join();
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_NE(r.Out.find("\"total_bytes\":4,"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("\"line_ends\":\"CRLF\""), std::string::npos) << r.Out;
}

// A socket bound at that path, left behind as a name of the file system.
bool MakeSocket(const std::string& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (fd < 0 || path.size() >= sizeof address.sun_path) return false;
  path.copy(address.sun_path, path.size());
  bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

// Names given relative to the directory: each failure is the system's own
// errno with its text and code, and its document names the absolute path,
// as a counted file's does.
TEST(ManyFilesProgram, AFailureIsTheSystemsErrnoAndItsDocumentTheAbsolutePath) {
  censustest::ScratchDir dir;
  censustest::WriteFileBytes(dir.File("a"), "a\n");
  ASSERT_TRUE(MakeSocket(dir.File("sock")));
  struct Case {
    const char* Name;
    int Code;
    const char* Reason;
  } cases[] = {
      {"sock", 6, "No such device or address"},
      {"a/x", 20, "Not a directory"},
      {"missing", 2, "No such file or directory"},
  };
  for (const Case& c : cases) {
    for (const char* threads : {"1", "4"}) {
      SCOPED_TRACE(Joined({c.Name, ", QUILVEN_THREADS=", threads}));
      censustest::WriteFileBytes(dir.File("list"), Joined({"a", std::string_view("\0", 1), c.Name}));
      RunSpec spec = Spec({"--files0-from=list"}, dir.Path);
      spec.Environment = {Joined({"QUILVEN_THREADS=", threads})};
      RunResult text = RunProgram(spec);
      char code[8];
      std::snprintf(code, sizeof code, "%03d", c.Code);
      EXPECT_EQ(text.ExitCode, c.Code);
      EXPECT_EQ(text.Err, Joined({"Not counted, error ", code, " (", c.Reason, "): ", c.Name, "\r\n"}));

      spec.Args.push_back("--json");
      RunResult docs = RunProgram(spec);
      EXPECT_EQ(docs.ExitCode, c.Code);
      size_t second = docs.Out.find('\n') + 1;
      ASSERT_NE(second, 0u) << docs.Out;
      nlohmann::json counted = nlohmann::json::parse(docs.Out.substr(0, second));
      nlohmann::json failed = nlohmann::json::parse(docs.Out.substr(second));
      EXPECT_EQ(counted["input"]["path"], dir.File("a"));
      EXPECT_EQ(failed["input"]["path"], dir.File(c.Name));
      EXPECT_EQ(failed["error"], nlohmann::json({{"code", c.Code}, {"text", c.Reason}}));
    }
  }
}

// A name of the longest length a list allows, 4095 bytes, the longest the
// system opens, is counted; a longer one is refused as too long, and shown
// whole on its line and in its document. The names are relative to the
// directory, through nested directories.
TEST(ManyFilesProgram, NamesUpToTheLongestAreCountedAndLongerOnesShownWhole) {
  censustest::ScratchDir dir;
  std::string nested;
  while (nested.size() + 201 < 4095) {
    nested += std::string(200, 'd') + "/";
    ASSERT_EQ(::mkdir(dir.File(nested).c_str(), 0700), 0) << nested.size();
  }
  std::string longest = nested + std::string(4095 - nested.size(), 'f');
  // The absolute name is longer than the system takes: made from inside.
  int at = ::open(dir.Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int fd = ::openat(at, longest.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ::close(at);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "xy\n", 3), 3);
  ::close(fd);
  censustest::WriteFileBytes(dir.File("list"), longest);
  RunResult r = RunProgram(Spec({"--files0-from=list"}, dir.Path));
  EXPECT_EQ(r.ExitCode, 0) << r.Err.substr(0, 200);
  EXPECT_EQ(r.Err, "");
  EXPECT_NE(r.Out.find("           3          1    LF          0        2 "
                       "         0          0          0   - " + longest + "\r\n"),
            std::string::npos);

  for (size_t length : {size_t{4096}, size_t{5000}, size_t{70000}}) {
    SCOPED_TRACE(length);
    std::string name = nested + std::string(length - nested.size(), 'g');
    for (const char* threads : {"1", "4"}) {
      censustest::WriteFileBytes(dir.File("list"), Joined({name, std::string_view("\0", 1)}));
      RunSpec spec = Spec({"--files0-from=list"}, dir.Path);
      spec.Environment = {Joined({"QUILVEN_THREADS=", threads})};
      RunResult text = RunProgram(spec);
      EXPECT_EQ(text.ExitCode, 36);
      EXPECT_TRUE(text.Err == Joined({"Not counted, error 036 (File name too long): ", name, "\r\n"}))
          << text.Err.size();
      spec.Args.push_back("--json");
      RunResult doc = RunProgram(spec);
      EXPECT_EQ(doc.ExitCode, 36);
      ASSERT_TRUE(doc.Out.ends_with("\n"));
      EXPECT_TRUE(nlohmann::json::parse(doc.Out)["input"]["path"] == dir.File(name));
    }
  }
}

// A failure's line is written at its turn: after the lines of the names
// before it, as one stream shows both.
TEST(ManyFilesProgram, AFailuresLineComesInTheListsOrder) {
  censustest::ScratchDir dir;
  censustest::WriteFileBytes(dir.File("a"), "a\n");
  censustest::WriteFileBytes(dir.File("list"), Joined({"a", std::string_view("\0", 1), "missing",
                                                       std::string_view("\0", 1)}));
  for (const char* threads : {"1", "4"}) {
    SCOPED_TRACE(Joined({"QUILVEN_THREADS=", threads}));
    RunSpec spec = Spec({"-c", Joined({"exec \"$0\" --files0-from=list 2>&1"}),
                         testing_support::ProgramPath()},
                        dir.Path);
    spec.Environment = {Joined({"QUILVEN_THREADS=", threads})};
    spec.Program = "/bin/sh";
    RunResult r = RunProgram(spec);
    EXPECT_EQ(r.ExitCode, 2);
    size_t line = r.Out.find(" a\r\n"), failure = r.Out.find("Not counted,");
    ASSERT_NE(line, std::string::npos) << r.Out;
    EXPECT_LT(line, failure) << r.Out;
    EXPECT_LT(failure, r.Out.find(" total\r\n")) << r.Out;
  }
}

TEST(ManyFilesProgram, RefusedCommandLinesTouchNoFile) {
  censustest::ScratchDir dir;
  censustest::WriteFileBytes(dir.File("list"), Joined({"a", std::string_view("\0", 1)}));
  censustest::WriteFileBytes(dir.File("a"), "a");
  struct Case {
    std::vector<std::string> Args;
    int Code;
    std::string Err;
  } cases[] = {
      {{"--files0-from=list", "a"}, 2, "Parameters: No file name goes with --files0-from: a\r\n"},
      {{"--files0-from=list", "new-report"}, 2,
       "Parameters: No file name goes with --files0-from: new-report\r\n"},
      {{"--files0-from=list", "--map"}, 2,
       "Parameters: --files0-from and --map cannot be given together\r\n"},
      {{"--files0-from="}, 2, "Parameters: --files0-from= needs the name of a list\r\n"},
      {{"--files0-from=list", "/Q"}, 2, "Parameters:  Option not found:  /Q\r\n"},
      {{"--files0-from=missing"}, 2, "Runtime error 002 at open file list.\r\n"},
  };
  for (const Case& c : cases) {
    RunResult r = RunProgram(Spec(c.Args, dir.Path));
    EXPECT_EQ(r.ExitCode, c.Code) << c.Args[1];
    EXPECT_EQ(r.Err, c.Err);
    EXPECT_EQ(r.Out, "");
  }
  EXPECT_EQ(::access(dir.File("new-report").c_str(), F_OK), -1);
  // After "--" the switch is a name like any other.
  RunResult named = RunProgram(Spec({"--", "--files0-from=list"}, dir.Path));
  EXPECT_EQ(named.ExitCode, 2);
  EXPECT_NE(named.Err.find("--files0-from=list"), std::string::npos) << named.Err;
}

TEST(ManyFilesProgram, AFullOutputEndsTheRun) {
  censustest::ScratchDir dir;
  censustest::WriteFileBytes(dir.File("list"), Joined({"list", std::string_view("\0", 1)}));
  for (const char* threads : {"1", "4"}) {
    RunSpec spec = Spec({"--files0-from=list"}, dir.Path);
    spec.StdoutPath = "/dev/full";
    spec.Environment = {Joined({"QUILVEN_THREADS=", threads})};
    RunResult r = RunProgram(spec);
    EXPECT_EQ(r.ExitCode, 101);
    EXPECT_EQ(r.Err, "Runtime error 101 at write report.\r\n");
  }
}

// The list comes through a pipe that stays open: the names given are
// counted and written, then Ctrl-C comes while the program waits for more.
TEST(ManyFilesProgram, CtrlCLeavesOnlyWholeLines) {
  censustest::ScratchDir dir;
  std::string list;
  for (int k = 0; k < 300; ++k) {
    std::string name = Joined({"f", std::to_string(k % 20)});
    if (k < 20)
      censustest::WriteFileBytes(dir.File(name), Joined({std::string(static_cast<size_t>(k), 'w'), "\n"}));
    list.append(name);
    list.push_back('\0');
  }
  for (bool json : {false, true}) {
    for (const char* threads : {"1", "4"}) {
      RunSpec spec = Spec({"--files0-from=-"}, dir.Path);
      if (json) spec.Args.push_back("--json");
      spec.StdinPath.clear();
      spec.Stdin = list;
      spec.KeepStdinOpen = true;
      spec.SignalAfterSeconds = 1.5;
      spec.Environment = {Joined({"QUILVEN_THREADS=", threads})};
      RunResult r = RunProgram(spec);
      EXPECT_EQ(r.ExitCode, 255);
      EXPECT_EQ(r.Err, "^C\r\n");
      std::string end = json ? "\n" : "\r\n";
      ASSERT_FALSE(r.Out.empty());
      EXPECT_TRUE(r.Out.ends_with(end));
      size_t lines = 0;
      for (size_t at = 0; (at = r.Out.find(end, at)) != std::string::npos; at += end.size()) ++lines;
      // Every name given was counted before the break; nothing of a total.
      EXPECT_EQ(lines, json ? 300u : 301u);
      EXPECT_EQ(r.Out.find(" total\r\n"), std::string::npos);
    }
  }
}

}  // namespace
