// The check of directories as the built program runs it: a git work tree
// walked as git sees it (ignored files left out, .gitattributes' binary and
// eol), every other tree whole, skipped names named, the faults' paths
// relative to the directory given, and the CI forms: GitHub workflow
// commands and a SARIF log that the SARIF 2.1.0 schema accepts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/program_runner.h"
#include "tests/scratch_dir.h"

namespace {

using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::RunSpec;
using testing_support::ScratchDir;

void Write(const std::string& path, const std::string& text) {
  std::string dir = path.substr(0, path.rfind('/'));
  ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
  std::ofstream(path, std::ios::binary) << text;
}

// git and the program both with their settings in the scratch home.
struct Tree {
  ScratchDir Dir;
  std::string Home = Dir.File("home");
  Tree() {
    Write(Home + "/.gitconfig", "[user]\n\tname = T\n\temail = t@example.org\n[init]\n\tdefaultBranch = main\n");
    Write(Dir.File(".editorconfig"), "root = true\n");
  }
  void Git(const std::string& where, const std::string& command) const {
    std::string line = "cd '" + Dir.File(where) + "' && HOME='" + Home + "' GIT_CONFIG_NOSYSTEM=1 " + command;
    ASSERT_EQ(std::system(line.c_str()), 0) << line;
  }
  RunResult Check(std::vector<std::string> args) const {
    RunSpec spec;
    spec.Args = std::move(args);
    spec.Args.insert(spec.Args.begin(), "--check");
    spec.WorkingDirectory = Dir.Path;
    spec.Environment = {"HOME=" + Home, "GIT_CONFIG_NOSYSTEM=1", "PATH=/usr/bin:/bin"};
    return RunProgram(spec);
  }
};

// A work tree with an ignored file, a file of its .gitattributes of each
// kind, a link, and a subdirectory with its own .editorconfig.
void MakeRepository(const Tree& t) {
  Write(t.Dir.File("r/.gitignore"), "*.log\n");
  Write(t.Dir.File("r/ignored.log"), "never looked at\r\n");
  Write(t.Dir.File("r/.gitattributes"), "*.png binary\n*.dat -text\n*.unix eol=lf\n*.md text\n");
  Write(t.Dir.File("r/image.png"), "not a picture\r\n");
  Write(t.Dir.File("r/table.dat"), "a\r\nb\n");
  Write(t.Dir.File("r/a.unix"), "crlf\r\n");
  Write(t.Dir.File("r/b.md"), "one style\r\nof line end\r\n");
  Write(t.Dir.File("r/sub/.editorconfig"), "[*.unix]\nend_of_line = crlf\n");
  Write(t.Dir.File("r/sub/c.unix"), "crlf as sub's rule says\r\n");
  t.Git("r", "git init -q && ln -s a.unix link && git add .gitignore a.unix");
}

TEST(CheckWalk, AWorkTreeIsCheckedAsGitSeesIt) {
  Tree t;
  MakeRepository(t);
  RunResult r = t.Check({"r"});
  EXPECT_EQ(r.ExitCode, 1);
  // eol=lf faults the CR LF of a.unix; sub's .editorconfig speaks over it;
  // text alone adds nothing; binary and -text are skipped; the ignored file
  // and the link are not checked.
  EXPECT_EQ(r.Out, "r/a.unix:1:5: crlf: CR LF line end; the rule is LF\n");
  EXPECT_EQ(r.Err,
            "quilven: r/image.png: binary file skipped\n"
            "quilven: r/link: skipped: symbolic link, not followed\n"
            "quilven: r/table.dat: binary file skipped\n");
  // The same from inside, and from the directory's absolute name.
  r = t.Check({"r/sub"});
  EXPECT_EQ(r.ExitCode, 0) << r.Out;
  r = t.Check({t.Dir.File("r")});
  EXPECT_EQ(r.Out, t.Dir.File("r") + "/a.unix:1:5: crlf: CR LF line end; the rule is LF\n");
}

TEST(CheckWalk, OutsideGitEveryFileButTheGitDirectoriesIsChecked) {
  Tree t;
  Write(t.Dir.File("plain/x.txt"), "a\r\nb\n");
  Write(t.Dir.File("plain/d/.git/config"), "a\r\nb\n");
  Write(t.Dir.File("plain/d/.gitattributes"), "*.txt binary\n");
  Write(t.Dir.File("plain/d/y.txt"), "c \n");
  RunResult r = t.Check({"--rules=no-trailing-blank", "plain", "./plain/d"});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Out,
            "plain/d/y.txt:1:2: trailing-blank: white space at the end of the line; the rule is none\n"
            "plain/x.txt:2:2: lone-lf: LF line end; the rule is one style a file, and most of its line ends "
            "are CR LF\n"
            "./plain/d/y.txt:1:2: trailing-blank: white space at the end of the line; the rule is none\n");
  EXPECT_EQ(r.Err, "");
}

TEST(CheckWalk, GithubCommandsEscapeTheNames) {
  Tree t;
  Write(t.Dir.File("g/a,b:c%d\ne.txt"), "x \n");
  Write(t.Dir.File("g/caf\xC3\xA9.txt"), "\t\xC3\xA9t\xC3\xA9 \n");
  RunResult r = t.Check({"--rules=no-trailing-blank", "--format=github", "g"});
  EXPECT_EQ(r.ExitCode, 1);
  // The column in characters: a tab and an é are one each.
  EXPECT_EQ(r.Out,
            "::error file=g/a%2Cb%3Ac%25d%0Ae.txt,line=1,col=2,title=trailing-blank::white space at the end "
            "of the line; the rule is none\n"
            "::error file=g/caf\xC3\xA9.txt,line=1,col=5,title=trailing-blank::white space at the end of the "
            "line; the rule is none\n");
  EXPECT_EQ(r.Out.find('\x1b'), std::string::npos);
}

std::string ValidateCommand(const std::string& log) {
  return std::string("python3 ") + QUILVEN_SARIF_VALIDATE + " " + QUILVEN_SARIF_SCHEMA + " '" + log + "' >&2";
}

nlohmann::json Sarif(const Tree& t, const std::vector<std::string>& args, const std::string& logName) {
  std::vector<std::string> all = {"--format=sarif"};
  all.insert(all.end(), args.begin(), args.end());
  RunResult r = t.Check(all);
  EXPECT_EQ(r.ExitCode, 1) << r.Err;
  std::string log = t.Dir.File(logName);
  std::ofstream(log, std::ios::binary) << r.Out;
  EXPECT_EQ(std::system(ValidateCommand(log).c_str()), 0) << "the schema refused " << log;
  EXPECT_EQ(r.Out.find(t.Dir.Path), std::string::npos) << "an absolute path in the log";
  return nlohmann::json::parse(r.Out);
}

std::vector<std::string> FingerprintsByRule(const nlohmann::json& log) {
  std::vector<std::string> out;
  for (const auto& result : log["runs"][0]["results"])
    out.push_back(result["ruleId"].get<std::string>() + " " +
                  result["locations"][0]["physicalLocation"]["artifactLocation"]["uri"].get<std::string>() +
                  " " + result["partialFingerprints"]["faultLineHash/v1"].get<std::string>());
  return out;
}

TEST(CheckWalk, TheSarifLogIsValidRelativeAndItsFingerprintsStay) {
  Tree t;
  MakeRepository(t);
  Write(t.Dir.File("r/sub/d e/f.txt"), "one\ntwo  \n\xC3\xA9\tx \n");
  Write(t.Dir.File("r/a.unix"), "x \n");
  const std::vector<std::string> args = {"--rules=no-trailing-blank", "--places=2", "r/sub", "r/a.unix"};
  auto log = Sarif(t, args, "one.sarif");
  const auto& run = log["runs"][0];
  ASSERT_EQ(run["results"].size(), 3u);
  // The walked files against the work tree's top, a file named against the
  // current directory; the columns in characters.
  const auto& where = run["results"][0]["locations"][0]["physicalLocation"];
  EXPECT_EQ(where["artifactLocation"]["uri"], "sub/d%20e/f.txt");
  EXPECT_EQ(where["artifactLocation"]["uriBaseId"], "%SRCROOT%");
  EXPECT_EQ(where["region"]["startLine"], 2);
  EXPECT_EQ(where["region"]["startColumn"], 4);
  EXPECT_EQ(run["results"][1]["locations"][0]["physicalLocation"]["region"]["startColumn"], 4);
  EXPECT_EQ(run["results"][2]["locations"][0]["physicalLocation"]["artifactLocation"]["uri"], "r/a.unix");
  EXPECT_EQ(run["results"][2]["locations"][0]["physicalLocation"]["artifactLocation"]["uriBaseId"], "CWD");
  std::vector<std::string> rules;
  for (const auto& rule : run["tool"]["driver"]["rules"]) rules.push_back(rule["id"]);
  EXPECT_EQ(rules, (std::vector<std::string>{"trailing-blank"}));
  EXPECT_EQ(run["invocations"][0]["toolExecutionNotifications"].size(), 0u);

  // Run again, and again after lines were added above the faults: the same
  // fingerprints, though the lines moved.
  auto again = FingerprintsByRule(Sarif(t, args, "two.sarif"));
  EXPECT_EQ(again, FingerprintsByRule(log));
  Write(t.Dir.File("r/sub/d e/f.txt"), "new\nlines\none\ntwo  \n\xC3\xA9\tx \n");
  auto moved = Sarif(t, args, "three.sarif");
  EXPECT_EQ(moved["runs"][0]["results"][0]["locations"][0]["physicalLocation"]["region"]["startLine"], 4);
  EXPECT_EQ(FingerprintsByRule(moved), FingerprintsByRule(log));
}

TEST(CheckWalk, AFileNamedByItsAbsolutePathKeepsItInTheSarifLog) {
  Tree t;
  Write(t.Dir.File("a b.txt"), "x \n");
  RunResult r = t.Check({"--rules=no-trailing-blank", "--format=sarif", t.Dir.File("a b.txt")});
  EXPECT_EQ(r.ExitCode, 1);
  std::string log = t.Dir.File("named.sarif");
  std::ofstream(log, std::ios::binary) << r.Out;
  EXPECT_EQ(std::system(ValidateCommand(log).c_str()), 0);
  auto where = nlohmann::json::parse(r.Out)["runs"][0]["results"][0]["locations"][0]["physicalLocation"];
  EXPECT_EQ(where["artifactLocation"]["uri"], "file://" + t.Dir.File("a%20b.txt"));
  EXPECT_FALSE(where["artifactLocation"].contains("uriBaseId"));
}

TEST(CheckWalk, SkippedNamesAreNoticesOfTheSarifLog) {
  Tree t;
  MakeRepository(t);
  auto log = Sarif(t, {"r"}, "skips.sarif");
  const auto& notices = log["runs"][0]["invocations"][0]["toolExecutionNotifications"];
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0]["message"]["text"], "skipped: symbolic link, not followed");
  EXPECT_EQ(notices[0]["level"], "note");
}

TEST(CheckWalk, TheFormsAreCheckedBeforeAnyFileIsRead) {
  Tree t;
  Write(t.Dir.File("x.txt"), "x\n");
  struct Case {
    std::vector<std::string> Args;
    const char* Err;
  } cases[] = {
      {{"--format=xml", "x.txt"}, "Parameters: --format= must be gnu, github, sarif or json: xml\r\n"},
      {{"--format=", "x.txt"}, "Parameters: --format= must be gnu, github, sarif or json: \r\n"},
      {{"--json", "--format=sarif", "x.txt"}, "Parameters: --json and --format=sarif cannot be given together\r\n"},
  };
  for (const Case& c : cases) {
    RunResult r = t.Check(c.Args);
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, c.Err);
  }
  RunResult json = t.Check({"--json", "--format=json", "x.txt"});
  EXPECT_EQ(json.ExitCode, 0) << json.Err;
}

}  // namespace
