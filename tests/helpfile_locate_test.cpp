// Where the help file is looked for: HELPDIR, beside the program, then where
// an install puts it; over a small directory tree of real files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "help/helpfile.h"
#include "tests/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(HelpFileName, InstalledBesideBinInShare) {
  EXPECT_EQ(help::InstalledHelpFileName("/usr/local/bin/quilven"),
            "/usr/local/bin/../share/quilven/quilven.HLP");
  EXPECT_EQ(help::InstalledHelpFileName("/opt/q.1/bin/quilven.exe"),
            "/opt/q.1/bin/../share/quilven/quilven.HLP");
  EXPECT_EQ(help::InstalledHelpFileName("quilven"), "../share/quilven/quilven.HLP");
}

struct LocateCase {
  const char* What;
  std::vector<const char*> Files;  // help files present, under the tree
  const char* HelpDir;             // under the tree; empty: not set
  const char* Expected;            // under the tree
};

TEST(HelpFileName, LocatedInHelpDirBesideOrInstalled) {
  const std::vector<LocateCase> cases{
      {"beside only", {"bin/quilven.HLP"}, "", "bin/quilven.HLP"},
      {"installed only", {"share/quilven/quilven.HLP"}, "",
       "bin/../share/quilven/quilven.HLP"},
      {"beside comes first", {"bin/quilven.HLP", "share/quilven/quilven.HLP"}, "",
       "bin/quilven.HLP"},
      {"neither: the name beside, for the message", {}, "", "bin/quilven.HLP"},
      {"HELPDIR comes first", {"bin/quilven.HLP", "h/quilven.HLP"}, "h/", "h/quilven.HLP"},
      {"HELPDIR is used even when its file is missing", {"bin/quilven.HLP"}, "h/",
       "h/quilven.HLP"},
      {"a directory is no help file", {"bin/quilven.HLP/", "share/quilven/quilven.HLP"}, "",
       "bin/../share/quilven/quilven.HLP"},
  };
  for (const LocateCase& c : cases) {
    testing_support::ScratchDir scratch;
    const std::string root = scratch.Path + "/";
    fs::create_directories(root + "bin");
    fs::create_directories(root + "share/quilven");
    fs::create_directories(root + "h");
    for (std::string file : c.Files) {
      if (file.back() == '/') {
        fs::create_directories(root + file);
      } else {
        std::ofstream(root + file) << "help\r\n";
        // Read-only, as an install leaves it.
        fs::permissions(root + file, fs::perms::owner_read | fs::perms::group_read |
                                         fs::perms::others_read);
      }
    }
    std::string helpDir = *c.HelpDir ? root + c.HelpDir : std::string();
    EXPECT_EQ(help::LocateHelpFile(helpDir, root + "bin/quilven"), root + c.Expected) << c.What;
  }
}

}  // namespace
