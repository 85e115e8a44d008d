// Both censuses of the program against a model written from what the counts
// mean, over many random inputs rich in CR, LF, ESC, SUB and high bytes,
// with the awkward bytes placed on block boundaries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "census/census.h"
#include "census/driver.h"
#include "tests/census_support.h"
#include "tests/counters_compare.h"

namespace {

using census::BlockSize;
using census::CensusCounterSet;
constexpr char CR = '\r', LF = '\n', ESC = '\x1b', SUB = '\x1a';

// The model: with the SUB stop, the counted bytes are those up to and
// including the first SUB (an ESC never takes a SUB with it). Lines are the
// LF-separated pieces of that prefix, all but the last ended by LF. In a run
// of k ESC the pairs (1st, 2nd), (3rd, 4th)... are each one ESC-ESC
// combination, and an odd last ESC combines with whatever byte follows the
// run in the input.
CensusCounterSet ModelCensus(const std::string& input, bool stopAtSub) {
  CensusCounterSet k;
  std::string counted = input;
  if (stopAtSub) {
    size_t sub = input.find(SUB);
    if (sub != std::string::npos) counted = input.substr(0, sub + 1);
  }
  for (unsigned char c : counted) k.CharCount[c]++;
  for (size_t i = 0; i + 1 < counted.size(); ++i) {
    if (counted[i] == CR && counted[i + 1] == LF) k.CrLfCount++;
  }
  size_t lineStart = 0;
  for (size_t lf = counted.find(LF); lf != std::string::npos; lf = counted.find(LF, lineStart)) {
    auto length = static_cast<int64_t>(lf - lineStart);
    k.MinLineLength = std::min(k.MinLineLength, length);
    k.MaxLineLength = std::max(k.MaxLineLength, length);
    lineStart = lf + 1;
  }
  for (size_t i = 0; i < counted.size();) {
    if (counted[i] != ESC) {
      ++i;
      continue;
    }
    size_t end = counted.find_first_not_of(ESC, i);
    if (end == std::string::npos) end = counted.size();
    size_t run = end - i;
    k.EscFollowerCount[static_cast<unsigned char>(ESC)] += static_cast<int64_t>(run / 2);
    if (run % 2 == 1 && end < input.size()) k.EscFollowerCount[static_cast<unsigned char>(input[end])]++;
    i = end;
  }
  return k;
}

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

TEST(CensusDifferential, BothCensusesAgreeWithTheModel) {
  std::mt19937 rng(20240131);
  censustest::ScratchDir dir;
  std::string path = dir.File("in");
  for (int round = 0; round < 400; ++round) {
    std::string input = RandomInput(rng);
    census::OptionFlags = {(rng() & 1) != 0, (rng() & 1) != 0, (rng() & 1) != 0, (rng() & 1) != 0,
                           (rng() & 1) != 0};
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(input.size()) +
                 " bytes, SUB " + (census::OptionFlags.Sub ? "on" : "off"));
    CensusCounterSet want = ModelCensus(input, census::OptionFlags.Sub);
    censustest::WriteFileBytes(path, input);
    censustest::CensusOfFile(path);
    censustest::ExpectSameCounters(want, census::CensusCounters, "blocks");
    censustest::ReferenceCensusOfFile(path);
    censustest::ExpectSameCounters(want, census::CensusCounters, "bytes");
    if (HasFailure()) break;
  }
}

}  // namespace
