// Range summaries: an input cut anywhere, its ranges summarised apart and
// joined in order, gives the counters of one pass over the whole of it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/blockcount.h"
#include "engine/reference.h"
#include "engine/rangesummary.h"
#include "tests/counters_compare.h"

namespace engine {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Of(const std::string& s) { return Bytes(s.begin(), s.end()); }

CensusCounterSet PlainCounters(const Bytes& data, bool stopAtSub) {
  CensusCounterSet k;
  CarryState carry;
  CountBlockPlain(data, stopAtSub, carry, k);
  return k;
}

RangeSummary Piece(const Bytes& data, size_t from, size_t to, bool stopAtSub) {
  return SummariseRange(std::span<const uint8_t>(data).subspan(from, to - from), stopAtSub);
}

// Every boundary state: CR LF across a cut, lines beginning and ending in
// different ranges, ranges without LF, ESC runs of each parity across a cut,
// ESC ESC, ESC LF, ESC last, SUB anywhere.
const std::vector<std::string> CraftedInputs = {
    "",
    "a",
    "\r\n",
    "ab\r\ncd\r\n\r\nlonger line here\r\nx",
    "no line end at all",
    "\n\n\n",
    "one\nthe long middle line\nx\n",
    "\x1b",
    "\x1b\x1b",
    "\x1b\x1b\x1bx",
    "a\x1b\x1b\x1b\x1b\x1b\n\x1b",
    "\x1b\n\x1b\r\n\x1b\x1b\x1b\x1b",
    "x\x1b\x1b\x1b\x1b\x1b\x1b\x1b",
    "\x1b[1m\x1b\x1b\x1b(B\r\n\x1b",
    "ab\x1a\r\ncd",
    "\x1b\x1a\x1b\x1b",
    "\r\x1a\n",
    "line\r\n\x1a\x1a\r\n\x1b\x1b\n",
};

TEST(RangeSummary, JoinedAtEverySplitEqualsOnePass) {
  for (const std::string& text : CraftedInputs) {
    Bytes data = Of(text);
    for (bool sub : {false, true}) {
      CensusCounterSet want = PlainCounters(data, sub);
      for (size_t i = 0; i <= data.size(); ++i) {
        for (size_t j = i; j <= data.size(); ++j) {
          RangeSummary s = Piece(data, 0, i, sub);
          AppendRange(s, Piece(data, i, j, sub));
          AppendRange(s, Piece(data, j, data.size(), sub));
          std::string what = testing::PrintToString(text) + " cut at " + std::to_string(i) +
                             "," + std::to_string(j) + (sub ? " /S" : "");
          censustest::ExpectSameCounters(want, CountersOf(s), what);
          // Joined either way round, and built in pieces, the same value.
          RangeSummary right = Piece(data, i, j, sub);
          AppendRange(right, Piece(data, j, data.size(), sub));
          RangeSummary other = Piece(data, 0, i, sub);
          AppendRange(other, right);
          ASSERT_EQ(s, other) << what;
          RangeSummariser fed;
          StartSummary(fed, sub);
          std::span<const uint8_t> all(data);
          FeedSummary(fed, all.subspan(0, i));
          FeedSummary(fed, all.subspan(i, j - i));
          FeedSummary(fed, all.subspan(j));
          ASSERT_EQ(FinishSummary(fed), s) << what;
        }
      }
    }
  }
}

TEST(RangeSummary, EmptyIsTheIdentity) {
  for (const std::string& text : CraftedInputs) {
    RangeSummary s = SummariseRange(Of(text), false);
    RangeSummary left;
    AppendRange(left, s);
    EXPECT_EQ(left, s) << testing::PrintToString(text);
    RangeSummary right = s;
    AppendRange(right, RangeSummary{});
    EXPECT_EQ(right, s) << testing::PrintToString(text);
  }
}

// Random inputs over the bytes that matter, cut into many tiny ranges.
TEST(RangeSummary, RandomInputsInTinyRanges) {
  std::mt19937 random(10);
  const uint8_t alphabet[] = {'a', CR, LF, ESC, ESC, SUB, 0xe6};
  for (int round = 0; round < 3000; ++round) {
    Bytes data(random() % 200);
    for (uint8_t& b : data) b = alphabet[random() % sizeof alphabet];
    bool sub = round % 3 == 0;
    RangeSummary s;
    for (size_t from = 0; from < data.size();) {
      size_t to = std::min(data.size(), from + random() % 9);
      AppendRange(s, Piece(data, from, to, sub));
      from = to;
    }
    censustest::ExpectSameCounters(PlainCounters(data, sub), CountersOf(s),
                                   "round " + std::to_string(round));
  }
}

}  // namespace
}  // namespace engine
