// An input that changes while it is read: the census counts exactly the
// bytes it read, never a stale byte left in the block buffer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "census/census.h"
#include "tests/census_support.h"

namespace {

int64_t CountedBytes() {
  int64_t total = 0;
  for (int64_t n : census::CensusCounters.CharCount) total += n;
  return total;
}

TEST(ChangingInput, ShrinksAfterTheFirstBlock) {
  censustest::ScratchDir dir;
  std::string path = dir.File("shrinks.bin");
  censustest::WriteFileBytes(path, std::string(3 * census::BlockSize, 'a'));
  census::CensusCounters = {};
  census::OpenInput(path);  // the first block is read here
  ASSERT_EQ(truncate(path.c_str(), 30000), 0);
  census::RunCensus();
  census::CloseInput();
  EXPECT_EQ(CountedBytes(), 30000);
  EXPECT_EQ(census::CensusCounters.CharCount['a'], 30000);
}

TEST(ChangingInput, Grows) {
  censustest::ScratchDir dir;
  std::string path = dir.File("grows.bin");
  struct Case {
    size_t before;  // bytes in the file when it is opened
    int64_t counted;
  } cases[] = {
      // Still inside the file when it grows: the stream goes on.
      {30000, 30000 + 50000},
      // The end was already seen when the first block was read: the input
      // ended there, and the later bytes are not taken.
      {100, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    censustest::WriteFileBytes(path, std::string(c.before, 'a'));
    census::CensusCounters = {};
    census::OpenInput(path);
    std::ofstream(path, std::ios::binary | std::ios::app) << std::string(50000, 'b');
    census::RunCensus();
    census::CloseInput();
    EXPECT_EQ(census::CensusCounters.CharCount['a'], static_cast<int64_t>(c.before));
    EXPECT_EQ(CountedBytes(), c.counted);
  }
}

}  // namespace
