// The rules of a file from its .editorconfig files, through the EditorConfig
// project's library: sections and globs, root = true, a nearer file over a
// farther one, and a malformed file.
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include "check/rules.h"
#include "platform/editorconfig.h"
#include "tests/scratch_dir.h"

namespace {

// The temporary stream is destroyed at the end of the statement, so the file is complete before
// the next line reads it.
void Write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Resolves the rules from the .editorconfig files alone, with nothing given on top of them. The
// named file need not exist: these tests create only the .editorconfig files, and the path is what
// the globs are matched against.
check::RuleSet RulesOf(const std::string& path) {
  platform::EditorConfigAnswer answer = platform::ReadEditorConfig(path);
  EXPECT_EQ(answer.Error, "") << path;
  return check::ResolveRules(check::RulesOfEditorConfig(answer.Properties), {});
}

// Three levels, Dir over Top over Sub, so that a test can place a farther and a nearer file, and
// one above both.
struct Tree {
  testing_support::ScratchDir Dir;
  std::string Top, Sub;
  Tree() {
    Top = Dir.File("top");
    Sub = Top + "/sub";
    mkdir(Top.c_str(), 0755);
    mkdir(Sub.c_str(), 0755);
  }
};

TEST(EditorConfig, SectionsAndGlobsChooseTheRules) {
  Tree t;
  Write(t.Top + "/.editorconfig",
        "root = true\n[*]\nend_of_line = lf\n[*.{c,h}]\nindent_style = tab\n[Makefile]\nindent_style = tab\n"
        "[*.md]\nmax_line_length = 80\ntrim_trailing_whitespace = true\n[docs/**.txt]\ncharset = latin1\n");
  EXPECT_EQ(RulesOf(t.Top + "/a.c").Indent, check::IndentRule::Tabs);
  // The end of line comes from [*] while a.h also matches [*.{c,h}]: matching sections add up.
  EXPECT_EQ(RulesOf(t.Top + "/a.h").LineEnd, check::LineEndRule::Lf);
  EXPECT_EQ(RulesOf(t.Top + "/a.txt").Indent, check::IndentRule::Unset);
  EXPECT_EQ(RulesOf(t.Top + "/Makefile").Indent, check::IndentRule::Tabs);
  EXPECT_EQ(RulesOf(t.Top + "/README.md").MaxLine, 80);
  // The ** crosses the directory deep; x.txt outside docs, below, keeps the default.
  EXPECT_EQ(RulesOf(t.Top + "/docs/deep/x.txt").Charset, check::CharsetRule::Latin1);
  EXPECT_EQ(RulesOf(t.Top + "/x.txt").Charset, check::CharsetRule::WellFormedUtf8);
}

TEST(EditorConfig, NearerFileOverridesFartherOne) {
  Tree t;
  Write(t.Top + "/.editorconfig", "root = true\n[*]\nend_of_line = lf\ncharset = utf-8\n");
  // Without root = true here the search goes on to the farther file, which is where run.sh gets
  // its lf.
  Write(t.Sub + "/.editorconfig", "[*.bat]\nend_of_line = crlf\n[*]\ncharset = unset\n");
  EXPECT_EQ(RulesOf(t.Sub + "/run.bat").LineEnd, check::LineEndRule::CrLf);
  EXPECT_EQ(RulesOf(t.Sub + "/run.sh").LineEnd, check::LineEndRule::Lf);
  EXPECT_EQ(RulesOf(t.Top + "/run.bat").LineEnd, check::LineEndRule::Lf);
  // unset takes the farther file's setting away: the default comes back.
  EXPECT_EQ(RulesOf(t.Sub + "/run.sh").Charset, check::CharsetRule::WellFormedUtf8);
  EXPECT_EQ(RulesOf(t.Top + "/run.sh").Charset, check::CharsetRule::Utf8);
}

TEST(EditorConfig, RootStopsTheSearch) {
  Tree t;
  Write(t.Dir.Path + "/.editorconfig", "[*]\ninsert_final_newline = true\nend_of_line = crlf\n");
  Write(t.Top + "/.editorconfig", "[*]\nend_of_line = lf\n");
  EXPECT_EQ(RulesOf(t.Sub + "/a").FinalNewline, check::FinalNewlineRule::Required);
  EXPECT_EQ(RulesOf(t.Sub + "/a").LineEnd, check::LineEndRule::Lf);
  // Differs from the text before only in root = true, so losing the final newline rule shows that
  // the file above was not read.
  Write(t.Top + "/.editorconfig", "root = true\n[*]\nend_of_line = lf\n");
  EXPECT_EQ(RulesOf(t.Sub + "/a").FinalNewline, check::FinalNewlineRule::Unset);
}

TEST(EditorConfig, NoFileLeavesTheDefaults) {
  Tree t;
  // Sets no rule of its own; it only keeps files above the scratch directory out of the answer.
  Write(t.Top + "/.editorconfig", "root = true\n");
  check::RuleSet r = RulesOf(t.Sub + "/a.txt");
  EXPECT_EQ(r.Charset, check::CharsetRule::WellFormedUtf8);
  EXPECT_EQ(r.LineEnd, check::LineEndRule::OneStyle);
}

TEST(EditorConfig, FailuresAreNamed) {
  Tree t;
  EXPECT_NE(platform::ReadEditorConfig("relative/name").Error, "");
  Write(t.Top + "/.editorconfig", "root = true\n[*\nend_of_line = lf\n");
  std::string error = platform::ReadEditorConfig(t.Top + "/a").Error;
  EXPECT_NE(error.find(".editorconfig:2"), std::string::npos) << error;
}

}  // namespace
