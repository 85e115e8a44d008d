// The scratch directory the tests keep their files in: a new one each
// time, and nothing of it left once it goes, whatever a test made of it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(ScratchDir, EachIsNewAndEmptyAndRemovedWithEverythingInIt) {
  testing_support::ScratchDir outside;
  std::ofstream(outside.File("kept.txt")) << "kept";
  std::string first, second;
  {
    testing_support::ScratchDir a, b;
    first = a.Path;
    second = b.Path;
    EXPECT_NE(first, second);
    for (const std::string& path : {first, second}) {
      EXPECT_TRUE(fs::is_directory(path)) << path;
      EXPECT_TRUE(fs::is_empty(path)) << path;
      EXPECT_EQ(fs::path(path), fs::canonical(path));
    }
    EXPECT_EQ(a.File("x.txt"), first + "/x.txt");
    // Read-only files in a read-only directory, a link out of it, and a
    // directory with no permissions at all.
    fs::create_directories(a.File("sub/deeper"));
    std::ofstream(a.File("sub/deeper/file.txt")) << "x";
    fs::permissions(a.File("sub/deeper/file.txt"), fs::perms::owner_read);
    fs::permissions(a.File("sub/deeper"), fs::perms::owner_read | fs::perms::owner_exec);
    fs::create_directory(a.File("locked"));
    fs::permissions(a.File("locked"), fs::perms::none);
    fs::create_directory_symlink(outside.Path, a.File("link"));
  }
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(fs::exists(second));
  // A link is removed, not what it leads to.
  EXPECT_TRUE(fs::exists(outside.File("kept.txt")));
}

TEST(ScratchDir, AChildThatEndsLeavesItToTheTest) {
  std::optional<testing_support::ScratchDir> scratch;
  scratch.emplace();
  std::string path = scratch->Path;
  EXPECT_EXIT(
      {
        scratch.reset();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(fs::is_directory(path));
  scratch.reset();
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
