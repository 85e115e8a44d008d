// The walk of a directory tree: inside a git work tree the set that git's
// own `ls-files --cached --others --exclude-standard` gives, whatever ignore
// files say it; outside one every file; links never followed; a fixed order.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/treewalk.h"
#include "tests/scratch_dir.h"

namespace {

using platform::GitEol;
using platform::TreeWalk;
using platform::WalkSkip;
using platform::WalkTree;
using testing_support::ScratchDir;

// It returns void because a failing ASSERT returns from the function, and that ends only this
// helper, not the test calling it. The path must contain a '/', since the part before the last one
// is created as the directory. An existing file is overwritten.
void Write(const std::string& path, const std::string& text) {
  std::string dir = path.substr(0, path.rfind('/'));
  // With -p an existing directory is no error, so several files can share one. The quotes keep
  // spaces whole, but the path must hold no single quote.
  std::string mk = "mkdir -p '" + dir + "'";
  ASSERT_EQ(std::system(mk.c_str()), 0);
  std::ofstream(path, std::ios::binary) << text;
}

// Runs a shell command in `dir` with git's settings kept to the scratch
// home, so the machine's own configuration plays no part.
std::string Shell(const std::string& dir, const std::string& command) {
  // Each call is a shell of its own, so the cd lasts for one command only, and a failed cd stops
  // the command from running elsewhere.
  std::string line = "cd '" + dir + "' && " + command;
  FILE* p = popen(line.c_str(), "r");
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  // The status is that of the whole line, so in a chain joined by && any failing step fails the
  // test. The check is not fatal: the output read so far is still returned.
  EXPECT_EQ(pclose(p), 0) << line;
  return out;
}

// git's own answer, one name a NUL; a repository of its own inside the
// tree ends in '/', which the walk names without it.
std::vector<std::string> LsFiles(const std::string& dir) {
  // With -z the names come raw, without git's quoting of unusual characters, and relative to dir,
  // as the walk's names are.
  std::string out = Shell(dir, "git ls-files -z --cached --others --exclude-standard");
  std::vector<std::string> names;
  for (size_t at = 0; at < out.size();) {
    // Each name is closed by a NUL, the last one too, so the search finds an end. For
    // "a.txt\0nested/\0" the first end is 5, the next name starts at 6, and it is kept as
    // "nested".
    size_t end = out.find('\0', at);
    std::string name = out.substr(at, end - at);
    if (!name.empty() && name.back() == '/') name.pop_back();
    names.push_back(name);
    at = end + 1;
  }
  return names;
}

// A set, because git lists tracked and untracked names in an order of its own; the walk's order
// has a test to itself.
std::set<std::string> Walked(const TreeWalk& walk) {
  std::set<std::string> names;
  for (const auto& n : walk.Names) names.insert(n.RelativePath);
  return names;
}

// The pointer reaches into walk.Names, so it holds only while that walk lives unchanged. A name
// the walk did not give yields nullptr.
const platform::WalkedName* Find(const TreeWalk& walk, const std::string& relative) {
  for (const auto& n : walk.Names)
    if (n.RelativePath == relative) return &n;
  return nullptr;
}

// Build this before the first git command of a test: the processes started later inherit the
// environment set here. The settings are process-wide and are not restored, so each test that uses
// git makes its own.
struct GitHome {
  explicit GitHome(const ScratchDir& scratch) {
    home = scratch.File("home");
    // git commit needs a name and an address, and excludesFile brings in the global rule that
    // hides z.bak.
    Write(home + "/.gitconfig",
          "[user]\n\tname = T\n\temail = t@example.org\n[core]\n\texcludesFile = " + home +
              "/global-ignore\n[init]\n\tdefaultBranch = main\n");
    Write(home + "/global-ignore", "*.bak\n");
    setenv("HOME", home.c_str(), 1);
    setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    // Without XDG_CONFIG_HOME git falls back to $HOME/.config, inside the scratch home. An
    // inherited GIT_DIR would point every command at another repository.
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("GIT_DIR");
  }
  std::string home;
};

// A repository with every kind of ignore rule git reads.
std::string MakeRepository(const ScratchDir& scratch) {
  std::string repo = scratch.File("repo");
  Write(repo + "/a.txt", "a\n");
  Write(repo + "/a/c.txt", "c\n");
  Write(repo + "/a.b", "ab\n");
  Write(repo + "/.gitignore", "*.tmp\nbuild/\n");
  // The later rule wins, so keep.log is listed although *.log matches it too.
  Write(repo + "/sub/.gitignore", "*.log\n!keep.log\n");
  Write(repo + "/sub/x.log", "ignored\n");
  Write(repo + "/sub/keep.log", "kept by a negation\n");
  Write(repo + "/sub/deep/y.txt", "untracked\n");
  Write(repo + "/secret.txt", "in info/exclude\n");
  Write(repo + "/z.bak", "in the global excludes file\n");
  Write(repo + "/build/out.txt", "ignored directory\n");
  Write(repo + "/forced.tmp", "added, then ignored: still tracked\n");
  Write(repo + "/nested/inner.txt", "a repository of its own\n");
  // Only these five files are tracked. forced.tmp needs -f because *.tmp already ignores it;
  // sub/deep/y.txt stays untracked but not ignored.
  Shell(repo, "git init -q && git add a.txt a/c.txt .gitignore sub/.gitignore && "
              "git add -f forced.tmp && git commit -qm one");
  Write(repo + "/.git/info/exclude", "secret.txt\n");
  Shell(repo + "/nested", "git init -q");
  // loop points at itself, so it can never be resolved; a walk that followed links would fail on
  // it.
  Shell(repo, "ln -s loop loop && ln -s a.txt link-to-a");
  return repo;
}

TEST(TreeWalk, AGitWorkTreeIsWhatGitListsWhateverTheIgnoreFilesSay) {
  ScratchDir scratch;
  GitHome home(scratch);
  std::string repo = MakeRepository(scratch);
  // Starting below the top checks that names are relative to the directory given and that the
  // rules of the directories above still apply.
  for (std::string dir : {repo, repo + "/sub", repo + "/a"}) {
    TreeWalk walk = WalkTree(dir);
    ASSERT_EQ(walk.Error, 0) << walk.ErrorText;
    EXPECT_TRUE(walk.InGitWorkTree);
    std::vector<std::string> git = LsFiles(dir);
    EXPECT_EQ(Walked(walk), std::set<std::string>(git.begin(), git.end())) << dir;
  }
  TreeWalk walk = WalkTree(repo);
  EXPECT_TRUE(Find(walk, "forced.tmp") != nullptr);
  EXPECT_TRUE(Find(walk, "sub/keep.log") != nullptr);
  EXPECT_TRUE(Find(walk, "secret.txt") == nullptr);
  EXPECT_TRUE(Find(walk, "z.bak") == nullptr);
  ASSERT_TRUE(Find(walk, "nested") != nullptr);
  EXPECT_EQ(Find(walk, "nested")->Skip, WalkSkip::NestedRepository);
  ASSERT_TRUE(Find(walk, "loop") != nullptr);
  EXPECT_EQ(Find(walk, "loop")->Skip, WalkSkip::SymbolicLink);
  EXPECT_EQ(Find(walk, "link-to-a")->Skip, WalkSkip::SymbolicLink);
  EXPECT_EQ(Find(walk, "a.txt")->Skip, WalkSkip::None);
}

TEST(TreeWalk, NamesAreInByteOrderWithinEachDirectoryAndJoinedToTheDirectoryGiven) {
  ScratchDir scratch;
  GitHome home(scratch);
  std::string repo = MakeRepository(scratch);
  // The index is edited first, as git rm needs the .git that the second step deletes. --cached
  // leaves forced.tmp on disk, and with no repository the ignored files are expected as well.
  Shell(repo, "git rm -q --cached forced.tmp && rm -rf .git");  // the same tree, outside git
  TreeWalk plain = WalkTree(repo + "/");
  ASSERT_EQ(plain.Error, 0);
  EXPECT_FALSE(plain.InGitWorkTree);
  std::vector<std::string> order;
  for (const auto& n : plain.Names) order.push_back(n.RelativePath);
  // "a" before "a.b": a directory's names come where its name sorts.
  std::vector<std::string> expected = {
      ".gitignore", "a/c.txt",     "a.b",          "a.txt",       "build/out.txt",  "forced.tmp",
      "link-to-a",  "loop",        "nested/inner.txt", "secret.txt", "sub/.gitignore", "sub/deep/y.txt",
      "sub/keep.log", "sub/x.log", "z.bak"};
  // Sorting whole paths would put "a.b" before "a/c.txt", as '.' is 0x2E and '/' is 0x2F.
  // Comparing entry by entry puts "a" first, with all it holds.
  EXPECT_EQ(order, expected);
  // The walk was given a trailing slash, and the joined path must still have just one.
  EXPECT_EQ(plain.Names[1].Path, repo + "/a/c.txt");
  EXPECT_EQ(Find(plain, "loop")->Skip, WalkSkip::SymbolicLink);
}

TEST(TreeWalk, OutsideGitTheGitDirectoriesAreLeftOutAndSpecialFilesNamed) {
  ScratchDir scratch;
  std::string top = scratch.File("plain");
  Write(top + "/f.txt", "f\n");
  Write(top + "/x/.git/config", "not walked\n");
  Write(top + "/x/g.txt", "g\n");
  ASSERT_EQ(mkfifo((top + "/fifo").c_str(), 0600), 0);
  int s = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string socketPath = top + "/sock";
  // sun_path is a short fixed array; strictly less leaves room for the closing zero that address{}
  // put there.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  // Binding is what creates the socket's file in the tree.
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  TreeWalk walk = WalkTree("relative-does-not-exist");
  EXPECT_NE(walk.Error, 0);
  walk = WalkTree(top);
  close(s);
  // x/.git has a config but no repository: the walk does not start git on it.
  EXPECT_EQ(Walked(walk), (std::set<std::string>{"f.txt", "fifo", "sock", "x/g.txt"}));
  EXPECT_EQ(Find(walk, "fifo")->Skip, WalkSkip::Special);
  EXPECT_EQ(Find(walk, "sock")->Skip, WalkSkip::Special);
}

TEST(TreeWalk, GitAttributesMarkBinaryFilesAndLineEnds) {
  ScratchDir scratch;
  GitHome home(scratch);
  std::string repo = scratch.File("attrs");
  struct Case {
    const char* name;
    bool binary;
    GitEol eol;
  } cases[] = {
      {"b.bin", true, GitEol::Unset},   // binary
      {"n.dat", true, GitEol::Unset},   // -text
      {"l.txt", false, GitEol::Lf},     // eol=lf
      {"w.bat", false, GitEol::CrLf},   // text eol=crlf
      {"t.md", false, GitEol::Unset},   // text alone adds nothing
      {"plain.c", false, GitEol::Unset},
  };
  Write(repo + "/.gitattributes",
        "*.bin binary\n*.dat -text\n*.txt eol=lf\n*.bat text eol=crlf\n*.md text\n");
  for (const Case& c : cases) Write(repo + "/" + c.name, "x\n");
  // Nothing is added or committed: attributes apply to untracked files too.
  Shell(repo, "git init -q");
  TreeWalk walk = WalkTree(repo);
  ASSERT_TRUE(walk.InGitWorkTree);
  for (const Case& c : cases) {
    const auto* n = Find(walk, c.name);
    ASSERT_TRUE(n != nullptr) << c.name;
    EXPECT_EQ(n->Binary, c.binary) << c.name;
    EXPECT_EQ(n->Eol, c.eol) << c.name;
  }
}

// Every file git reads attributes from counts, wherever it is: the walk
// must not take a tree without a .gitattributes at its top for a tree
// without attributes.
TEST(TreeWalk, AttributesComeFromEveryFileGitReadsThemFrom) {
  ScratchDir scratch;
  GitHome home(scratch);
  struct Case {
    const char* where;
    const char* setUp;  // run in the repository, which holds d/e/n.dat
  } cases[] = {
      {"top", "printf '*.dat -text\\n' >.gitattributes"},
      {"nested", "printf '*.dat -text\\n' >d/e/.gitattributes"},
      {"nested and ignored", "printf '*.dat -text\\n' >d/.gitattributes && "
                             "printf '.gitattributes\\n' >.gitignore"},
      {"info/attributes", "printf '*.dat -text\\n' >.git/info/attributes"},
      {"core.attributesFile", "printf '*.dat -text\\n' >../user-attributes && "
                              "git config core.attributesFile \"$PWD/../user-attributes\""},
      {"the user's own", "mkdir -p \"$HOME/.config/git\" && "
                         "printf '*.dat -text\\n' >\"$HOME/.config/git/attributes\""},
      {"the index alone", "printf '*.dat -text\\n' >d/.gitattributes && git add d/.gitattributes && "
                          "rm d/.gitattributes"},
  };
  int k = 0;
  for (const Case& c : cases) {
    // A repository for each case, so that one case's attribute files cannot satisfy the next.
    std::string repo = scratch.File("attr" + std::to_string(k++));
    Write(repo + "/d/e/n.dat", "x\n");
    Shell(repo, std::string("git init -q && ") + c.setUp);
    // The walk starts one level below the top, so attributes set at the top or in .git must be
    // found from a subdirectory.
    TreeWalk walk = WalkTree(repo + "/d");
    ASSERT_EQ(walk.Error, 0) << walk.ErrorText;
    const auto* n = Find(walk, "e/n.dat");
    ASSERT_TRUE(n != nullptr) << c.where;
    EXPECT_TRUE(n->Binary) << c.where;
    // Confirms that the set-up works by git's own reading: -text prints "unset", while a file
    // without the attribute prints "unspecified", which does not contain that word.
    EXPECT_NE(Shell(repo, "git check-attr text -- d/e/n.dat").find("unset"), std::string::npos)
        << "git itself, " << c.where;
    // Removes the user's own attributes file, which would otherwise mark n.dat in the cases after
    // it. It comes after the check above, which still needs the file.
    Shell(scratch.Path, "rm -rf \"$HOME/.config\"");
  }
}

TEST(TreeWalk, ATrackedFileDeletedFromTheWorkTreeIsNamed) {
  ScratchDir scratch;
  GitHome home(scratch);
  std::string repo = scratch.File("gone");
  Write(repo + "/kept.txt", "k\n");
  Write(repo + "/gone.txt", "g\n");
  // A plain rm leaves the name in the index, so git still lists gone.txt as cached.
  Shell(repo, "git init -q && git add . && git commit -qm one && rm gone.txt");
  TreeWalk walk = WalkTree(repo);
  ASSERT_TRUE(Find(walk, "gone.txt") != nullptr);
  EXPECT_EQ(Find(walk, "gone.txt")->Skip, WalkSkip::Deleted);
  EXPECT_EQ(Find(walk, "kept.txt")->Skip, WalkSkip::None);
}

// A tracked directory replaced by a link must not lead the walk through the
// link to files outside the tree, as git, which names them deleted.
TEST(TreeWalk, ATrackedFileBehindALinkedDirectoryIsNotFollowed) {
  ScratchDir scratch;
  GitHome home(scratch);
  std::string repo = scratch.File("linked");
  Write(repo + "/d/f.txt", "f\n");
  Write(scratch.File("elsewhere") + "/f.txt", "outside the tree\n");
  // The link resolves to the directory holding the other f.txt, so d/f.txt can still be opened
  // through it. Only a walk that notices the link on the way can report the file as deleted.
  Shell(repo, "git init -q && git add . && git commit -qm one && rm -r d && ln -s ../elsewhere d");
  TreeWalk walk = WalkTree(repo);
  ASSERT_EQ(walk.Error, 0) << walk.ErrorText;
  ASSERT_TRUE(Find(walk, "d/f.txt") != nullptr);
  EXPECT_EQ(Find(walk, "d/f.txt")->Skip, WalkSkip::Deleted);
  std::vector<std::string> git = LsFiles(repo);
  EXPECT_EQ(Walked(walk), std::set<std::string>(git.begin(), git.end()));
}

}  // namespace
