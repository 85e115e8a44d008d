#include "tests/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace testing_support {

namespace fs = std::filesystem;

namespace {

// Tests make files and directories read-only on purpose; a directory that
// cannot be written to keeps its entries from being removed.
void MakeRemovable(const fs::path& dir) {
  std::error_code ignored;
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ignored);
  for (fs::directory_iterator it(dir, ignored), end; it != end; it.increment(ignored))
    if (it->symlink_status(ignored).type() == fs::file_type::directory) MakeRemovable(it->path());
}

}  // namespace

ScratchDir::ScratchDir() {
  std::string pattern = (fs::temp_directory_path() / "quilven-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "no scratch directory: mkdtemp failed";
    return;
  }
  Path = fs::canonical(pattern).string();
  Owner = ::getpid();
}

ScratchDir::~ScratchDir() {
  if (Path.empty() || Owner != ::getpid()) return;
  std::error_code error;
  MakeRemovable(Path);
  fs::remove_all(Path, error);
  // What a test leaves behind piles up in the temporary directory run after
  // run, so it is a failure of the test.
  if (error || fs::exists(Path)) ADD_FAILURE() << "scratch directory left behind: " << Path;
}

}  // namespace testing_support
