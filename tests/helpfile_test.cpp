// Forming the help file's name, loading the help file, and ShowHelp's
// paths that return, against the recording console.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "help/helpfile.h"
#include "platform/files.h"
#include "tests/help_fakeconsole.h"
#include "tests/scratch_dir.h"

namespace {

using fakeconsole::Fake;

// One row for FormHelpFileName. An empty HelpDir stands for HELPDIR not being set, and the name
// then keeps the directory of ProgramPath.
struct NameCase {
  const char* HelpDir;
  const char* ProgramPath;
  const char* Expected;
};

TEST(HelpFileName, FormedFromHelpDirOrProgramPath) {
  // Without HELPDIR just the last extension gives way to .HLP, so quilven.tar.gz becomes
  // quilven.tar.HLP, while with HELPDIR both .tar and .gz are gone. The dot in /opt/v1.2/ must not
  // be taken for the start of an extension.
  const std::vector<NameCase> cases{
      {"", "/usr/local/bin/quilven", "/usr/local/bin/quilven.HLP"},
      {"/usr/share/quilven/", "/usr/local/bin/quilven", "/usr/share/quilven/quilven.HLP"},
      // No "/" is put in: the value must end with one to name a directory.
      {"/tmp/help", "/usr/local/bin/quilven", "/tmp/helpquilven.HLP"},
      {"", "/opt/v1.2/quilven", "/opt/v1.2/quilven.HLP"},
      {"", "/opt/v1.2/quilven.exe", "/opt/v1.2/quilven.HLP"},
      {"", "/x/quilven.tar.gz", "/x/quilven.tar.HLP"},
      {"/h/", "/x.y/quilven.tar.gz", "/h/quilven.HLP"},
      {"/h/", "/x.y/quilven", "/h/quilven.HLP"},
      {"", "quilven", "quilven.HLP"},
      {"", "/Tools/QuilVen", "/Tools/QuilVen.HLP"},
  };
  for (const NameCase& c : cases)
    EXPECT_EQ(help::FormHelpFileName(c.HelpDir, c.ProgramPath), c.Expected)
        << "HELPDIR=" << c.HelpDir << " program " << c.ProgramPath;
}

// The directory and the final .HLP are dropped, but an inner extension stays. A dot in the
// directory must not cut the name, as /a.b/name shows.
TEST(HelpFileName, ReducedForTheNoHelpMessage) {
  EXPECT_EQ(help::ReducedHelpName("/usr/local/bin/quilven.HLP"), "quilven");
  EXPECT_EQ(help::ReducedHelpName("/tmp/helpquilven.HLP"), "helpquilven");
  EXPECT_EQ(help::ReducedHelpName("/a.b/quilven.tar.HLP"), "quilven.tar");
  EXPECT_EQ(help::ReducedHelpName("/a.b/name"), "name");
  EXPECT_EQ(help::ReducedHelpName("name"), "name");
}

// HelpFileName is a global that ShowHelp uses as it finds it, so it is cleared after each test;
// otherwise a later test could be given a name in a directory that is gone. dir is initialised
// from scratch.Path and must stay declared after scratch.
class HelpFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    fakeconsole::ResetFake();
  }
  void TearDown() override { help::HelpFileName.clear(); }
  // The temporary stream is closed at the end of its statement, so the bytes are on disk before
  // the name is returned. Each call replaces the same file, which lets one test load many contents
  // in turn.
  std::string Write(const std::string& bytes) {
    std::string name = dir + "/quilven.HLP";
    std::ofstream(name, std::ios::binary) << bytes;
    return name;
  }
  testing_support::ScratchDir scratch;
  std::string dir = scratch.Path;
};

// Lines holds the text lines alone, without the end mark that the loader puts in entry 0.
struct LoadCase {
  const char* Name;
  std::string Bytes;
  std::vector<std::string> Lines;
};

std::string Repeat(const std::string& s, int n) {
  std::string all;
  for (int i = 0; i < n; ++i) all += s;
  return all;
}

TEST_F(HelpFiles, FormatRules) {
  const std::string x100(100, 'x');
  const std::vector<LoadCase> cases{
      {"empty file", "", {}},
      {"CR LF lines", "a\r\nb\r\n", {"a", "b"}},
      {"last line without line end", "a\r\nb", {"a", "b"}},
      {"CR alone ends a line", "a\rb\r", {"a", "b"}},
      {"LF alone is a character", "a\nb\n", {"a\nb\n"}},
      {"LF after LF is kept", "a\r\n\nb", {"a", "\nb"}},
      {"empty lines", "a\r\n\r\n\rb", {"a", "", "", "b"}},
      {"Ctrl-Z ends the text mid-line", "a\r\nbc\x1a" "d\r\ne", {"a", "bc"}},
      {"Ctrl-Z at a line start", "a\r\n\x1a\r\nb", {"a"}},
      {"Ctrl-Z alone", "\x1a", {}},
      {"long line cut to 80", x100 + "\r\nnext", {std::string(80, 'x'), "next"}},
      {"long line cut before CR", std::string(81, 'y') + "\rz", {std::string(80, 'y'), "z"}},
      {"byte values kept", "\x02\x9b\xff\x1b[0m\t", {"\x02\x9b\xff\x1b[0m\t"}},
  };
  for (const LoadCase& c : cases) {
    help::HelpLineStore lines{};
    ASSERT_TRUE(help::ReadHelpFile(Write(c.Bytes), lines)) << c.Name;
    std::vector<std::string> loaded;
    // Text starts at entry 1. The loop reads just as many lines as the case expects, so a surplus
    // line is caught by the check of entry 0 and not here.
    for (size_t i = 1; i <= c.Lines.size() && i <= 200; ++i)
      loaded.emplace_back(help::LineText(lines[i]));
    EXPECT_EQ(loaded, c.Lines) << c.Name;
    // Entry 0 holds, as decimal text, the index just past the last line: "a\r\nb" gives "3" and an
    // empty file gives "1".
    EXPECT_EQ(help::LineText(lines[0]), std::to_string(c.Lines.size() + 1)) << c.Name;
  }
}

TEST_F(HelpFiles, TwoHundredLinesFitOneMoreOverflows) {
  const std::string full = Repeat("line\r\n", 200);
  const std::vector<std::pair<std::string, bool>> cases{
      {full, true},
      {full + "\x1a", true},
      {full + "\x1a\r\nmore", true},
      {Repeat("line\r\n", 199) + "last", true},
      {full + "\r\n", false},  // an empty 201st line
      {full + "x", false},
      {Repeat("line\n", 1000), true},  // one line of LF-ended text
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    help::HelpLineStore lines{};
    EXPECT_EQ(help::ReadHelpFile(Write(cases[i].first), lines), cases[i].second) << "case " << i;
    // The first four cases fill all 200 lines, hence "201". The last case also loads, but as a
    // single line, so its end mark differs.
    if (cases[i].second && i < 4) {
      EXPECT_EQ(help::LineText(lines[0]), "201") << "case " << i;
    }
  }
}

// EXPECT_EXIT runs each call in a child process, so the exit does not end the test run. The exit
// code must be the errno value of the failure.
TEST_F(HelpFiles, FileGoneAfterTheTestIsFatal) {
  help::HelpLineStore lines{};
  EXPECT_EXIT(help::ReadHelpFile(dir + "/gone.HLP", lines), ::testing::ExitedWithCode(ENOENT), "");
  EXPECT_EXIT(help::ReadHelpFile(dir, lines), ::testing::ExitedWithCode(EISDIR), "");
}

TEST_F(HelpFiles, ShowHelpPagesAndGivesTheStoreBack) {
  help::HelpFileName = Write("one\r\n.PA\r\ntwo\r\n");
  ::chmod(help::HelpFileName.c_str(), 0444);  // read-only counts as present
  Fake().Keys = {0, 81, 27};
  help::ShowHelp();
  // The recorder ends each line with "|". The .PA line starts a new page and is not itself shown.
  EXPECT_EQ(Fake().Pages, (std::vector<std::string>{"one|", "two|"}));
  EXPECT_EQ(help::HelpLines, nullptr);
  EXPECT_EQ(Fake().Begins, 1);
  EXPECT_EQ(Fake().Ends, 1);
  // FileOpenMode is shared state, so it must be back at read-write when ShowHelp returns.
  EXPECT_EQ(platform::FileOpenMode, platform::ModeReadWrite);
}

TEST_F(HelpFiles, ShowHelpWithoutTerminalWritesPlainText) {
  help::HelpFileName = Write("a\x02" "b\x02\r\n.PA\r\n\r\nc\x1a junk");
  Fake().Terminal = false;
  help::ShowHelp();
  // Highlight marks vanish, .PA becomes a form feed on a line of its own, the empty line stays,
  // and Ctrl-Z drops " junk". The unfinished last line "c" still gets its CR LF.
  EXPECT_EQ(Fake().PlainOut, "ab\r\n\f\r\n\r\nc\r\n");
  EXPECT_EQ(Fake().PlainErr, "");
  EXPECT_TRUE(Fake().Pages.empty());
  EXPECT_EQ(help::HelpLines, nullptr);
}

TEST_F(HelpFiles, ShowHelpKeepsANameAlreadyFormed) {
  help::HelpFileName = Write("");
  std::string name = help::HelpFileName;
  // The file is empty, so there is no page to wait on and the call returns although no key was
  // queued.
  help::ShowHelp();
  EXPECT_EQ(help::HelpFileName, name);
  EXPECT_TRUE(Fake().Log.size() == 1 && Fake().Log[0] == "colour 15");
}

}  // namespace
