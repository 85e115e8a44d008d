// The census of the program against the byte-at-a-time reference, over many
// random inputs rich in CR, LF, ESC, SUB and high bytes, with the awkward
// bytes placed on block boundaries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "census/census.h"
#include "census/driver.h"
#include "tests/census_support.h"
#include "tests/reference_harness.h"

namespace {

using census::BlockSize;
constexpr char CR = '\r', LF = '\n', ESC = '\x1b', SUB = '\x1a';

char RandomByte(std::mt19937& rng) {
  static constexpr char special[] = {CR, LF, ESC, SUB};
  auto pick = rng() % 100;
  if (pick < 35) return special[rng() % 4];
  if (pick < 55) return static_cast<char>(128 + rng() % 128);
  return static_cast<char>(rng() % 256);
}

// The patterns that stress the look-ahead when they straddle a boundary.
const std::vector<std::string> BoundaryPatterns = {
    "\r\n", "\x1b" "A", "\x1b\x1b", "\x1b\x1b\x1b", "\x1b\x1b\x1b\x1b" "\n", "\x1a" "x", "x\x1a",
    "\x1b\x1a", "\r\r\n", "\x1b\r\n", "\n\n", "\x1b\n",
};

std::string RandomInput(std::mt19937& rng) {
  static constexpr size_t sizes[] = {0, 1, 2, 3, 127, 128, 129, 1000, BlockSize - 1, BlockSize,
                                     BlockSize + 1, 2 * BlockSize, 3 * BlockSize + 5};
  size_t size = rng() % 3 == 0 ? rng() % (3 * BlockSize + 200) : sizes[rng() % std::size(sizes)];
  std::string bytes;
  bytes.reserve(size);
  while (bytes.size() < size) {
    if (rng() % 40 == 0) {
      bytes.append(1 + rng() % 5, ESC);  // runs of ESC of either parity
    } else if (rng() % 60 == 0) {
      bytes.append(1 + rng() % 300, 'a');  // a stretch of ordinary text
    } else {
      bytes += RandomByte(rng);
    }
  }
  bytes.resize(size);
  // Rare SUBs, so that the stop lands in later blocks too.
  if (rng() % 2 == 0) std::replace(bytes.begin(), bytes.end(), SUB, 'z');
  for (size_t boundary = BlockSize; boundary < bytes.size() + 2; boundary += BlockSize) {
    const std::string& p = BoundaryPatterns[rng() % BoundaryPatterns.size()];
    size_t at = boundary - 1 - rng() % std::min<size_t>(p.size(), 3);
    if (at + p.size() <= bytes.size()) bytes.replace(at, p.size(), p);
  }
  if (!bytes.empty() && rng() % 4 == 0) bytes.back() = rng() % 2 ? ESC : CR;
  return bytes;
}

TEST(CensusDifferential, TheCensusAgreesWithTheReference) {
  std::mt19937 rng(20240131);
  censustest::ScratchDir dir;
  std::string path = dir.File("in");
  for (int round = 0; round < 400; ++round) {
    std::string input = RandomInput(rng);
    census::OptionFlags = {(rng() & 1) != 0, (rng() & 1) != 0, (rng() & 1) != 0, (rng() & 1) != 0,
                           (rng() & 1) != 0};
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(input.size()) +
                 " bytes, SUB " + (census::OptionFlags.Sub ? "on" : "off"));
    censustest::ExpectCensusIsTheReference(path, input, "random input");
    if (HasFailure()) break;
  }
}

}  // namespace
