// The platform layer's answers when the machine works against the program:
// no memory, no current directory.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <string>

#include "platform/dos.h"
#include "platform/fatal.h"
#include "tests/scratch_dir.h"

namespace {

TEST(OutOfMemory, IsTheFatalError203) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's allocator ends the program itself";
#else
  EXPECT_EXIT(
      {
        platform::InstallOutOfMemoryHandler();
        void* block = ::operator new(std::size_t{1} << 62);
        ::operator delete(block);
      },
      ::testing::ExitedWithCode(203), "");
#endif
}

TEST(CurrentDirectory, RemovedIsAFatalErrorNotAWrongPath) {
  testing_support::ScratchDir scratch;
  std::string dir = scratch.File("gone");
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  EXPECT_EXIT(
      {
        if (chdir(dir.c_str()) != 0 || rmdir(dir.c_str()) != 0) std::exit(100);
        platform::CurrentDirectory();
        std::exit(0);
      },
      ::testing::ExitedWithCode(ENOENT), "");
}

}  // namespace
