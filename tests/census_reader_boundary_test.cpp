// The program's census of real files (the first block from the reader, then
// larger reads through the block census) against the byte-at-a-time
// reference census, with the awkward bytes on the read boundaries.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "census/census.h"
#include "census/driver.h"
#include "tests/census_support.h"
#include "tests/reference_harness.h"

namespace {


std::string RandomText(std::mt19937& rng, size_t size) {
  static const char Bytes[] = "\r\n\x1b\x1b\x1a" "ab \x91\x9b";
  std::uniform_int_distribution<size_t> pick(0, sizeof Bytes - 2);
  std::string s(size, ' ');
  for (auto& c : s) c = Bytes[pick(rng)];
  return s;
}

// The production census of the file against the reference, with the SUB
// stop off and on.
void ExpectAgreeOnFile(const std::string& path, const std::string& what) {
  for (bool stop : {false, true}) {
    census::OptionFlags.Sub = stop;
    censustest::ExpectCensusOfFileIsTheReference(path, what + (stop ? " SUB stop" : ""));
  }
}

TEST(CensusOfFile, EqualsTheReferenceAcrossReadBoundaries) {
  censustest::ScratchDir dir;
  std::string path = dir.File("input");
  std::mt19937 rng(2024);
  const std::string atBoundary[] = {"\r\n", "\x1b\x1b", "\x1b\x1b\x1b" "A", "\x1b\n", "\x1a\n",
                                    "\n\n", "\r\x1b"};
  const size_t boundaries[] = {census::BlockSize, census::BlockSize + 65536,
                               census::BlockSize + 2 * 65536};
  census::OptionFlagSet saved = census::OptionFlags;
  for (const auto& piece : atBoundary) {
    for (size_t boundary : boundaries) {
      for (size_t shift = 0; shift <= piece.size(); ++shift) {
        std::string data = RandomText(rng, boundary + 300);
        // Without SUB before the boundary, so that the stop does not hide it.
        for (size_t i = 0; i < boundary + 10; ++i) {
          if (data[i] == '\x1a') data[i] = 'x';
        }
        data.replace(boundary - shift, piece.size(), piece);
        censustest::WriteFileBytes(path, data);
        ExpectAgreeOnFile(path, "boundary " + std::to_string(boundary) + " shift " +
                                    std::to_string(shift));
      }
    }
  }
  census::OptionFlags = saved;
}

TEST(CensusOfFile, EqualsTheReferenceForSizesAroundTheReads) {
  censustest::ScratchDir dir;
  std::string path = dir.File("input");
  std::mt19937 rng(7);
  census::OptionFlagSet saved = census::OptionFlags;
  for (size_t size : {size_t{0}, size_t{1}, census::BlockSize - 1, census::BlockSize,
                      census::BlockSize + 1, census::BlockSize + 65536,
                      census::BlockSize + 65537, 3 * census::BlockSize + 2 * 65536 + 17}) {
    std::string data = RandomText(rng, size);
    censustest::WriteFileBytes(path, data);
    ExpectAgreeOnFile(path, "size " + std::to_string(size));
  }
  census::OptionFlags = saved;
}

}  // namespace
