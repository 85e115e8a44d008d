// The check as the built program runs it: the exit status in each case,
// the output in the order of the names on 1, 2 and 16 workers, the rules
// of each file's own .editorconfig, JSON Lines, and the summary, colour
// and escaped names at a terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/program_runner.h"
#include "tests/scratch_dir.h"

#ifdef QUILVEN_TEST_PTY
#include "tests/pty_launcher.h"
#endif

namespace {

using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::RunSpec;
using testing_support::ScratchDir;

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Runs the check in the directory with the given arguments. PATH is added only when the caller
// gives variables; otherwise the environment list is passed on empty.
RunResult Check(const ScratchDir& dir, std::vector<std::string> args, std::vector<std::string> env = {}) {
  RunSpec spec;
  spec.Args = std::move(args);
  // Goes in front of the caller's arguments, since after a "--" it would be taken for a file name.
  spec.Args.insert(spec.Args.begin(), "--check");
  spec.WorkingDirectory = dir.Path;
  spec.Environment = std::move(env);
  if (!spec.Environment.empty()) spec.Environment.push_back("PATH=/usr/bin:/bin");
  return RunProgram(spec);
}

// A tree of its own, its .editorconfig the root, so that no file above the
// scratch directory speaks.
struct CheckTree {
  ScratchDir Dir;
  explicit CheckTree(const std::string& editorConfig = "root = true\n") {
    Write(Dir.File(".editorconfig"), editorConfig);
  }
  // The name is relative to the tree, just as the checks are given it. A directory in it must
  // already exist: the stream creates none and reports no failure.
  std::string Put(const std::string& name, const std::string& text) const {
    Write(Dir.File(name), text);
    return name;
  }
};

TEST(CheckProgram, ExitStatusSaysWhatWasFound) {
  CheckTree t;
  t.Put("good.txt", "plain\n");
  t.Put("crlf.txt", "a\nb\r\nc\n");
  // The length is given because the text holds NULs, at the first of which a plain C string would
  // end.
  t.Put("binary.dat", std::string("\x89PNG\0\0", 6));
  mkdir(t.Dir.File("sub").c_str(), 0755);
  struct Case {
    std::vector<std::string> Args;
    // 0 when nothing was found, 1 for faults, 2 for trouble. Trouble wins: a missing file next to
    // one with faults gives 2, though the faults are still written. A skipped binary file leaves
    // the status at 0.
    int Status;
    const char* Out;
    const char* Err;
  };
  // Wrong parameters end the run before the files are looked at: with an unknown rule and a
  // missing file, only the rule is named. Without --places a rule is reported at its first place
  // with its count, so crlf.txt gives one line for its 2 lone LFs; --places=2 writes both.
  const Case cases[] = {
      {{"good.txt"}, 0, "", ""},
      {{"good.txt", "crlf.txt"}, 1, "crlf.txt:2:2: crlf: CR LF line end; the rule is one style a file, and most of "
                                    "its line ends are LF\n", ""},
      {{"binary.dat"}, 0, "", "quilven: binary.dat: binary file skipped\n"},
      {{"missing.txt", "crlf.txt"}, 2, "crlf.txt:2:2: crlf: CR LF line end; the rule is one style a file, and most "
                                       "of its line ends are LF\n",
       "quilven: missing.txt: No such file or directory\n"},
      {{"good.txt", "missing.txt"}, 2, "", "quilven: missing.txt: No such file or directory\n"},
#ifdef QUILVEN_TEST_GIT
      {{"sub"}, 0, "", ""},  // walked: nothing in it
#else
      {{"sub"}, 2, "", "Parameters: This build walks no directories (it was built without libgit2): sub\r\n"},
#endif
      {{}, 2, "", "Parameters: --check needs the names of the files to check\r\n"},
      {{"--rules=lf,nonsense", "missing.txt"}, 2, "", "Parameters: --rules=: Unknown rule: nonsense\r\n"},
      {{"--rules=", "good.txt"}, 2, "", "Parameters: --rules=: Rule list is empty\r\n"},
      {{"--rules=max-line=x", "good.txt"}, 2, "",
       "Parameters: --rules=: Rule's number must be from 1 to 1000000000: max-line=x\r\n"},
      {{"--map", "good.txt"}, 2, "", "Parameters: --check and --map cannot be given together\r\n"},
      {{"--files0-from=-", "good.txt"}, 2, "", "Parameters: No file name goes with --files0-from: good.txt\r\n"},
      {{"--places=0", "good.txt"}, 2, "", "Parameters: --places= must be a number from 1 to 1000000: 0\r\n"},
      {{"--places=1000001", "good.txt"}, 2, "",
       "Parameters: --places= must be a number from 1 to 1000000: 1000001\r\n"},
      {{"--rules=crlf", "--places=2", "crlf.txt"}, 1,
       "crlf.txt:1:2: lone-lf: LF line end; the rule is CR LF (2 in the file)\n"
       "crlf.txt:3:2: lone-lf: LF line end; the rule is CR LF (2 in the file)\n", ""},
      {{"--rules=crlf", "crlf.txt"}, 1, "crlf.txt:1:2: lone-lf: LF line end; the rule is CR LF (2 in the file)\n", ""},
      {{"--rules=control=off,eol=off,charset=off", "crlf.txt"}, 0, "", ""},
  };
  for (const Case& c : cases) {
    RunResult r = Check(t.Dir, c.Args);
    std::string shown = ::testing::PrintToString(c.Args);
    EXPECT_EQ(r.ExitCode, c.Status) << shown;
    EXPECT_EQ(r.Out, c.Out) << shown;
    EXPECT_EQ(r.Err, c.Err) << shown;
  }
}

// A fatal error of the run is trouble, exit status 2, whatever its error
// code: a full disk's 101, or a list that cannot be read.
TEST(CheckProgram, FatalErrorsEndWithTwo) {
  CheckTree t;
  t.Put("crlf.txt", "a\nb\r\nc\n");
  // The list's error code is 002, the same as the expected status; the full disk below, with code
  // 101, is what tells the two apart.
  RunResult noList = Check(t.Dir, {"--files0-from=missing-list"});
  EXPECT_EQ(noList.ExitCode, 2);
  EXPECT_EQ(noList.Err, "Runtime error 002 at open file list.\r\n");
  // Comes after the list case, so that part is tested even where the device is absent.
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  RunSpec spec;
  // The file must have a fault: the write that fails is that of its fault line. The status is then
  // 2, not the 1 that the fault alone would give.
  spec.Args = {"--check", "crlf.txt"};
  spec.WorkingDirectory = t.Dir.Path;
  spec.StdoutPath = "/dev/full";
  RunResult full = RunProgram(spec);
  EXPECT_EQ(full.ExitCode, 2);
  EXPECT_EQ(full.Err, "Runtime error 101 at write report.\r\n");
}

TEST(CheckProgram, SwitchesOfTheCheckNeedIt) {
  CheckTree t;
  t.Put("good.txt", "plain\n");
  for (const char* sw : {"--rules=lf", "--no-editorconfig", "--places=3", "--format=sarif"}) {
    // Builds its own RunSpec because Check would add the --check that has to be absent here.
    RunSpec spec;
    spec.Args = {sw, "good.txt"};
    spec.WorkingDirectory = t.Dir.Path;
    RunResult r = RunProgram(spec);
    EXPECT_EQ(r.ExitCode, 2) << sw;
    EXPECT_EQ(r.Out, "") << sw;
    EXPECT_NE(r.Err.find("goes with --check"), std::string::npos) << r.Err;
  }
}

TEST(CheckProgram, NamesAfterTheDashesAreNames) {
  CheckTree t;
  t.Put("-x.txt", "a \n");
  t.Put("--check", "b\x01\n");
  // After "--" even a file named --check is a name. The list names only no-trailing-blank, yet the
  // control character is reported too: --rules= changes the rules it names and leaves the other
  // defaults on.
  RunResult r = Check(t.Dir, {"--rules=no-trailing-blank", "--", "-x.txt", "--check"});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Out,
            "-x.txt:1:2: trailing-blank: white space at the end of the line; the rule is none\n"
            "--check:1:2: control: control character 0x01; the rule is no control characters but HT, LF, CR and FF\n");
}

// Each file's own .editorconfig: the nearer over the farther, a section's
// glob, and --no-editorconfig leaving them all.
TEST(CheckProgram, EachFileTakesTheRulesOfItsOwnEditorConfig) {
  CheckTree t("root = true\n[*]\nend_of_line = lf\ninsert_final_newline = true\n[*.bat]\nend_of_line = crlf\n");
  mkdir(t.Dir.File("win").c_str(), 0755);
  // No root = true, so the settings of the file above still apply below win, except for the end of
  // line replaced here.
  Write(t.Dir.File("win/.editorconfig"), "[*]\nend_of_line = crlf\n");
  t.Put("a.txt", "x\r\n");
  t.Put("b.bat", "x\r\n");
  t.Put("win/c.txt", "x\r\n");
  t.Put("win/d.txt", "x\n");
  t.Put("e.txt", "x");
  // b.bat and win/c.txt are absent because CR LF is their rule: the first by the later section of
  // the same file, the second by the nearer file. e.txt is reported at column 2, one past its only
  // byte.
  const char* expected =
      "a.txt:1:2: crlf: CR LF line end; the rule is LF\n"
      "win/d.txt:1:2: lone-lf: LF line end; the rule is CR LF\n"
      "e.txt:1:2: no-final-newline: no line end at the end of the file; the rule is one\n";
  for (const char* threads : {"1", "4"}) {
    RunResult r = Check(t.Dir, {"a.txt", "b.bat", "win/c.txt", "win/d.txt", "e.txt"},
                        {std::string("QUILVEN_THREADS=") + threads});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Out, expected) << threads << " workers";
  }
  // Under the defaults none of these is a fault: each file has at most one line end and so cannot
  // mix styles, and no rule asks for a final newline.
  RunResult alone = Check(t.Dir, {"--no-editorconfig", "a.txt", "b.bat", "win/c.txt", "win/d.txt", "e.txt"});
  EXPECT_EQ(alone.ExitCode, 0);
  EXPECT_EQ(alone.Out, "");
  // A rule from the command line takes the place of the lf that .editorconfig gives a.txt.
  RunResult over = Check(t.Dir, {"--rules=cr", "a.txt"});
  EXPECT_EQ(over.Out, "a.txt:1:2: crlf: CR LF line end; the rule is CR\n");
}

// Directories found without .editorconfig files are not looked in again
// for the next file; a deeper directory's own file still speaks.
TEST(CheckProgram, AFileBelowADirectoryWithoutRulesStillFindsItsOwn) {
  // Not a CheckTree, which would put an .editorconfig at the top; the top directory has to be
  // without one here.
  ScratchDir dir;
  mkdir(dir.File("sub").c_str(), 0755);
  Write(dir.File("a.txt"), "x\r\n");
  Write(dir.File("sub/.editorconfig"), "[*]\nend_of_line = lf\n");
  Write(dir.File("sub/b.txt"), "x\r\n");
  Write(dir.File("c.txt"), "x\r\n");
  for (const char* threads : {"1", "3"}) {
    // c.txt comes after sub/b.txt so that the rules found in sub would show if they were wrongly
    // kept for a file outside it. With one CR LF each, a.txt and c.txt have no fault by default.
    RunResult r = Check(dir, {"a.txt", "sub/b.txt", "c.txt"}, {std::string("QUILVEN_THREADS=") + threads});
    EXPECT_EQ(r.Out, "sub/b.txt:1:2: crlf: CR LF line end; the rule is LF\n") << threads;
  }
}

TEST(CheckProgram, MalformedEditorConfigIsAFileNotChecked) {
  CheckTree t("root = true\n[*\n");
  t.Put("a.txt", "x\n");
  // One worker takes both files in turn, so a reason left over from the first could turn up in the
  // second.
  RunResult r = Check(t.Dir, {"a.txt", "missing.txt"}, {"QUILVEN_THREADS=1"});
  EXPECT_EQ(r.ExitCode, 2);
  std::string malformed = "quilven: a.txt: " + t.Dir.Path + "/.editorconfig:2: malformed .editorconfig\n";
  // Each file's own reason: the next one's is not the last one's.
  EXPECT_EQ(r.Err, malformed + "quilven: missing.txt: No such file or directory\n");
}

// Files of every size and fault, some missing and some binary, checked on
// one worker, on two and on sixteen, and from a list: the same bytes.
TEST(CheckProgram, OutputKeepsTheOrderOfTheNamesOnAnyWorkers) {
  CheckTree t("root = true\n[*]\ntrim_trailing_whitespace = true\n");
  std::vector<std::string> names;
  std::string list;
  for (int k = 0; k < 300; ++k) {
    std::string name = std::to_string(k);
    name.insert(0, 1, 'f');
    name.append(".txt");
    names.push_back(name);
    list.append(name).push_back('\0');
    // The name is already in both lists, so the program is asked for a file that does not exist.
    // These files, such as f5.txt and f42.txt, make the exit status 2.
    if (k % 37 == 5) continue;  // missing
    // Spreads the sizes from 0 to just under 70000 without following the order of the names:
    // f71.txt gets 69367 bytes and f72.txt 344. Small files can thus be finished before larger
    // ones named earlier.
    std::string text(static_cast<size_t>(k * 977 % 70000), 'a');
    // Makes lines of 80 letters, each with an LF after it.
    for (size_t at = 80; at < text.size(); at += 81) text[at] = '\n';
    // Every third file ends in a line with a trailing blank, the fault that the rule of this tree
    // looks for.
    if (k % 3 == 0) text += " \n";
    if (k % 41 == 7) text += '\0';
    Write(t.Dir.File(name), text);
  }
  Write(t.Dir.File("list"), list);
  // The run on one worker is the reference for all the others.
  RunResult one = Check(t.Dir, names, {"QUILVEN_THREADS=1"});
  EXPECT_EQ(one.ExitCode, 2);
  EXPECT_NE(one.Out, "");
  for (const char* threads : {"2", "16"}) {
    RunResult many = Check(t.Dir, names, {std::string("QUILVEN_THREADS=") + threads});
    EXPECT_EQ(many.Out, one.Out) << threads;
    EXPECT_EQ(many.Err, one.Err) << threads;
    EXPECT_EQ(many.ExitCode, 2);
    RunResult listed = Check(t.Dir, {"--files0-from=list"}, {std::string("QUILVEN_THREADS=") + threads});
    EXPECT_EQ(listed.Out, one.Out) << threads;
  }
  // In the order of the names: each file's faults before the next one's.
  std::istringstream lines(one.Out);
  std::string line;
  int last = -1;
  while (std::getline(lines, line)) {
    // Skips the 'f', and stoi stops at the dot: "f37.txt:1:2" gives 37. The number may repeat,
    // since a file can have several faults, but it must not go down.
    int k = std::stoi(line.substr(1));
    EXPECT_GE(k, last) << line;
    last = k;
  }
}

TEST(CheckProgram, JsonLinesHoldEveryFaultAndEveryFileNotChecked) {
  CheckTree t;
  t.Put("a.txt", "x \r\ny\n");
  t.Put("bin", std::string("a\0", 2));
  // The byte FF is not valid UTF-8, so the name cannot be a JSON string; the document gives its
  // bytes in file_hex instead, ff between "bad" and "name".
  t.Put("bad\xFFname", "\x01");
  RunResult r = Check(t.Dir, {"--json", "--rules=no-trailing-blank,lf", "a.txt", "missing", "bin", "bad\xFFname"});
  EXPECT_EQ(r.ExitCode, 2);
  std::vector<nlohmann::json> docs;
  std::istringstream lines(r.Out);
  // parse throws on a line that is not one complete document, so a document spread over lines
  // would fail here.
  for (std::string line; std::getline(lines, line);) docs.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(docs.size(), 5u) << r.Out;
  // Offsets count from 0, lines and columns from 1: the blank after x is offset 1, column 2, and
  // the CR after it offset 2.
  EXPECT_EQ(docs[0], nlohmann::json::parse(R"({"file":"a.txt","rule":"trailing-blank","offset":1,"line":1,
      "column":2,"message":"white space at the end of the line; the rule is none","count":1})"));
  EXPECT_EQ(docs[1]["rule"], "crlf");
  EXPECT_EQ(docs[1]["offset"], 2);
  EXPECT_EQ(docs[2], nlohmann::json::parse(R"({"file":"missing","error":{"code":2,
      "reason":"No such file or directory"}})"));
  EXPECT_EQ(docs[3], nlohmann::json::parse(R"({"file":"bin","skipped":"binary"})"));
  EXPECT_EQ(docs[4]["file_hex"], "626164ff6e616d65");
  EXPECT_EQ(docs[4]["rule"], "control");
}

// A list whose writer stops after 300 names: what was known is written in
// whole lines before the wait, and Ctrl-C then leaves only whole lines.
TEST(CheckProgram, CtrlCLeavesWholeLines) {
  CheckTree t;
  std::string list;
  for (int k = 0; k < 300; ++k) {
    std::string name = std::to_string(k);
    name.append(".txt");
    // Two faults a file: the CR LF among LF ends, and the control character. For 300 files that
    // makes the 600 lines expected below.
    Write(t.Dir.File(name), "a\r\nb\n\x01\n");
    list.append(name).push_back('\0');
  }
  for (const char* threads : {"1", "4"}) {
    RunSpec spec;
    spec.Args = {"--check", "--files0-from=-"};
    spec.WorkingDirectory = t.Dir.Path;
    spec.Stdin = list;
    // Standard input stays open after the last name, so the program is still waiting for more when
    // the signal comes after 1.5 seconds. The output seen must have been written before that wait.
    spec.KeepStdinOpen = true;
    spec.SignalAfterSeconds = 1.5;
    spec.Environment = {std::string("QUILVEN_THREADS=") + threads};
    RunResult r = RunProgram(spec);
    EXPECT_EQ(r.ExitCode, 255) << threads;
    EXPECT_EQ(r.Err, "^C\r\n") << threads;
    ASSERT_FALSE(r.Out.empty());
    EXPECT_TRUE(r.Out.ends_with("\n"));
    EXPECT_EQ(std::count(r.Out.begin(), r.Out.end(), '\n'), 600) << threads;
  }
}

TEST(CheckProgram, ManyFaultsOfARuleAreSaidOnceWithTheirCount) {
  CheckTree t;
  std::string text;
  for (int k = 0; k < 10000; ++k) text += "line\r\n";
  t.Put("dos.txt", text);
  RunResult r = Check(t.Dir, {"--rules=lf", "dos.txt"});
  EXPECT_EQ(r.ExitCode, 1);
  // Column 5 is the CR after the four letters. Only the first place is written, and the count
  // stands for the rest.
  EXPECT_EQ(r.Out, "dos.txt:1:5: crlf: CR LF line end; the rule is LF (10000 in the file)\n");
}

// The hook that pre-commit users name: its entry is this program's check,
// given the staged files' names after it.
TEST(CheckProgram, PreCommitHookRunsTheCheck) {
  std::ifstream hooks(QUILVEN_SOURCE_DIR "/.pre-commit-hooks.yaml");
  std::string line, entry, language;
  while (std::getline(hooks, line)) {
    // The file is read by line prefix, not as YAML: the keys must be indented by two spaces, and 9
    // and 12 are the lengths of the two prefixes. Of several hooks the last would count.
    if (line.starts_with("  entry: ")) entry = line.substr(9);
    if (line.starts_with("  language: ")) language = line.substr(12);
  }
  EXPECT_EQ(language, "system");
  ASSERT_TRUE(entry.starts_with("quilven ")) << entry;
  CheckTree t;
  // The leading dash tests that the entry itself ends the switches before the names are added;
  // otherwise this name would be read as a switch.
  t.Put("-staged.txt", "a \n");
  t.Put("ok.txt", "a\n");
  RunSpec spec;
  // Drops the 8 characters of "quilven ", since RunSpec takes only the arguments, and splits the
  // rest at white space.
  std::istringstream words(entry.substr(8));
  for (std::string word; words >> word;) spec.Args.push_back(word);
  spec.Args.push_back("-staged.txt");
  spec.Args.push_back("ok.txt");
  spec.WorkingDirectory = t.Dir.Path;
  RunResult r = RunProgram(spec);
  // A trailing blank is no fault by default. The same command gives 1 once the tree's
  // .editorconfig asks for the rule, so the hook does read those files.
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  Write(t.Dir.File(".editorconfig"), "root = true\n[*]\ntrim_trailing_whitespace = true\n");
  r = RunProgram(spec);
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Out, "-staged.txt:1:2: trailing-blank: white space at the end of the line; the rule is none\n");
}

#ifdef QUILVEN_TEST_PTY
struct AtTerminal {
  std::string Screen;
  // Stays -1 when no terminal could be opened, which none of the expected statuses matches.
  int ExitCode = -1;
};

// The check with standard output and standard error on a terminal.
AtTerminal CheckAtTerminal(const CheckTree& t, std::vector<std::string> args, std::vector<std::string> env = {}) {
  AtTerminal seen;
  testing_support::Pty pty = testing_support::OpenPty(25, 200, true);
  if (pty.Master < 0) return seen;
  testing_support::PtyLaunch launch;
  launch.Args = std::move(args);
  launch.Args.insert(launch.Args.begin(), "--check");
  launch.WorkingDirectory = t.Dir.Path;
  launch.Environment = std::move(env);
  launch.Stdout = launch.Stderr = testing_support::Stream::Terminal;
  testing_support::Launched program = testing_support::Launch(pty, launch);
  // The terminal is read while waiting, because a program that fills the terminal's buffer would
  // block and never end.
  std::optional<int> status = testing_support::WaitForEnd(program.Pid, std::chrono::seconds(20), [&] {
    seen.Screen += testing_support::ReadArriving(pty.Master, 0, 0);
  });
  // No status means that the 20 seconds ran out; the program is then killed and reaped, so there
  // is a status to decode below.
  if (!status) status = testing_support::KillAndReap(program.Pid);
  // Collects what was written between the last read and the end of the program; it has to happen
  // before the terminal is closed.
  seen.Screen += testing_support::ReadArriving(pty.Master, 50, 50);
  seen.ExitCode = testing_support::ExitCodeOf(*status);
  testing_support::ClosePty(pty);
  return seen;
}

TEST(CheckAtATerminal, SummaryColourAndVisibleNames) {
  CheckTree t;
  t.Put("a.txt", "x\r\ny\nz\n");
  // The name holds ESC [2J, the sequence that clears a screen. It must appear as the visible text
  // \x1B and never reach the terminal raw.
  t.Put("b\x1b[2Jc.txt", "\x01\n");
  t.Put("bin", std::string("\0", 1));
  AtTerminal seen = CheckAtTerminal(t, {"a.txt", "b\x1b[2Jc.txt", "bin"});
  EXPECT_EQ(seen.ExitCode, 1);
  // The place is in bold and the name of the rule in red, each reset straight after.
  EXPECT_NE(seen.Screen.find("\x1b[1ma.txt:1:2:\x1b[0m \x1b[31mcrlf\x1b[0m: CR LF"), std::string::npos) << seen.Screen;
  EXPECT_NE(seen.Screen.find("b\\x1B[2Jc.txt:1:1:"), std::string::npos) << seen.Screen;
  EXPECT_EQ(seen.Screen.find("b\x1b[2Jc"), std::string::npos);
  // The binary file is counted as skipped only, not among the 2 files checked.
  EXPECT_NE(seen.Screen.find("quilven: 2 files checked, 2 with faults, 2 faults, 1 binary file skipped"),
            std::string::npos)
      << seen.Screen;

  // NO_COLOR is set but has no value; its presence alone must turn the colour off.
  AtTerminal plain = CheckAtTerminal(t, {"a.txt"}, {"NO_COLOR="});
  EXPECT_NE(plain.Screen.find("a.txt:1:2: crlf: CR LF"), std::string::npos) << plain.Screen;
  EXPECT_EQ(plain.Screen.find("\x1b[31m"), std::string::npos);
}
#endif

}  // namespace
