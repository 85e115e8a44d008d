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

// A sanitizer's allocator, which ends the program itself on a request it
// cannot meet: AddressSanitizer's or ThreadSanitizer's, as g++ and clang
// each tell them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUILVEN_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUILVEN_SANITIZER_ALLOCATOR 1
#endif
#endif

namespace {

TEST(OutOfMemory, IsTheFatalError203) {
#if defined(QUILVEN_SANITIZER_ALLOCATOR)
  GTEST_SKIP() << "the sanitizer's allocator ends the program itself";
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
