// The fast block census against the plain byte loop: equal counters for any
// input, any split into blocks and either setting of the SUB stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/blockcount.h"
#include "engine/reference.h"
#if defined(__x86_64__)
#include "engine/processor.h"
#endif
#include "tests/counters_compare.h"

namespace engine {
namespace {

// The builds that send every piece one way test nothing on a processor
// without that way: each of their tests then shows as skipped, with the
// reason. The processor is asked as the engine asks it.
const char* ForcedPassMissing() {
#if defined(QUILVEN_AVX512_ALWAYS) || defined(QUILVEN_TAGGED_ALWAYS)
#if !defined(__x86_64__)
  return "this processor is no x86-64: the pass this build forces is not tested";
#elif defined(QUILVEN_AVX512_ALWAYS)
  if (!ProcessorHasAvx512Vbmi2()) return "this processor has no AVX-512 VBMI2: the AVX-512 pass is not tested";
#else
  if (!ProcessorHasAvx2()) return "this processor has no AVX2: the tagged pass is not tested";
#endif
#endif
  return nullptr;
}

class BlockCount : public testing::Test {
 protected:
  void SetUp() override {
    if (const char* missing = ForcedPassMissing()) GTEST_SKIP() << missing;
  }
};

using Bytes = std::vector<uint8_t>;
using CountFn = void (*)(std::span<const uint8_t>, bool, CarryState&, CensusCounterSet&);

struct Outcome {
  CensusCounterSet Counters;
  CarryState Carry;
};

// Counts data split at the given ascending offsets (repeats give empty blocks).
Outcome CountSplit(CountFn count, const Bytes& data, const std::vector<size_t>& cuts,
                   bool stopAtSub) {
  Outcome o;
  size_t from = 0;
  std::span<const uint8_t> all(data);
  for (size_t cut : cuts) {
    count(all.subspan(from, cut - from), stopAtSub, o.Carry, o.Counters);
    from = cut;
  }
  count(all.subspan(from), stopAtSub, o.Carry, o.Counters);
  return o;
}

std::vector<size_t> EveryN(size_t size, size_t n) {
  std::vector<size_t> cuts;
  for (size_t at = n; at < size; at += n) cuts.push_back(at);
  return cuts;
}

std::string Describe(const Bytes& data, const std::vector<size_t>& cuts, bool stopAtSub) {
  std::ostringstream s;
  s << "size " << data.size() << (stopAtSub ? " SUB stop" : "") << ", cuts:";
  for (size_t i = 0; i < cuts.size() && i < 20; ++i) s << ' ' << cuts[i];
  return s.str();
}

void ExpectSame(const Outcome& want, const Outcome& got, const std::string& what) {
  censustest::ExpectSameCounters(want.Counters, got.Counters, what);
  ASSERT_EQ(want.Carry.LineLength, got.Carry.LineLength) << what;
  ASSERT_EQ(want.Carry.Stopped, got.Carry.Stopped) << what;
}

// The plain loop over the whole input in one block is the meaning; the plain
// loop split and the fast one split must both give it.
void ExpectAgree(const Bytes& data, const std::vector<size_t>& cuts, bool stopAtSub) {
  Outcome whole = CountSplit(CountBlockPlain, data, {}, stopAtSub);
  std::string what = Describe(data, cuts, stopAtSub);
  ExpectSame(whole, CountSplit(CountBlockPlain, data, cuts, stopAtSub), "plain, " + what);
  ExpectSame(whole, CountSplit(CountBlock, data, cuts, stopAtSub), "fast, " + what);
  ExpectSame(whole, CountSplit(CountBlock, data, {}, stopAtSub), "fast whole, " + what);
}

Bytes FromText(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Bytes drawn mostly from the ones the census treats specially, so that
// pairs, runs and block boundaries on them are frequent.
Bytes RandomInput(std::mt19937& rng, size_t size, int specialPercent) {
  static constexpr uint8_t Special[] = {CR, LF, ESC, SUB, ESC, LF};
  std::uniform_int_distribution<int> percent(0, 99), any(0, 255), pick(0, 5);
  Bytes data(size);
  for (auto& b : data) {
    b = percent(rng) < specialPercent ? Special[pick(rng)] : static_cast<uint8_t>(any(rng));
  }
  return data;
}

std::vector<size_t> RandomCuts(std::mt19937& rng, size_t size, size_t count) {
  std::uniform_int_distribution<size_t> at(0, size);
  std::vector<size_t> cuts(count);
  for (auto& c : cuts) c = at(rng);
  std::sort(cuts.begin(), cuts.end());
  return cuts;
}

TEST_F(BlockCount, EdgeInputsAtEverySplit) {
  const std::string cases[] = {
      "",
      "\n",
      "\n\n",
      "ab\r\n",
      "a\r",
      "\r\n\r\n\r",
      "\x1b",
      "\x1b\x1b",
      "\x1b\x1b\x1b" "A",
      "\x1b\x1b\x1b\x1b\x1b",
      "\x1b\n",
      "\x1b\r\n",
      "x\x1b\x1a" "after",
      "\x1b\x1b\x1a\x1b" "A",
      "ab\x1a" "cd\n\x1a\n",
      "\r\x1a\n",
      "Aa\r\n\x1b" "E\r\n",
      "\x1b\x1b\r\r\n\n\x1b\x1b\x1b\x1a\x1b\x1b\x1b\x1b",
  };
  for (const auto& text : cases) {
    Bytes data = FromText(text);
    for (bool stop : {false, true}) {
      ExpectAgree(data, {}, stop);
      for (size_t at = 0; at <= data.size(); ++at) ExpectAgree(data, {at}, stop);
      for (size_t at = 0; at <= data.size(); ++at) {
        for (size_t at2 = at; at2 <= data.size(); ++at2) ExpectAgree(data, {at, at2, at2}, stop);
      }
    }
  }
}

// Blocks of one size throughout: the sizes around the vector widths cover
// every tail of the scans, those just past a piece the short piece after a
// whole one.
TEST_F(BlockCount, FixedBlockSizes) {
  std::mt19937 rng(7);
  const size_t sizes[] = {1,  2,  3,   7,   8,   9,   15,  16,   17,   31,   32,   33,
                          63, 64, 65,  127, 128, 129, 255, 256,  257,  1000, 4096, 8191,
                          8192, 8193, 16385, 16447, 16449, 16700, 20480};
  for (int special : {2, 20, 60}) {
    Bytes data = RandomInput(rng, 50000, special);
    for (size_t size : sizes) {
      for (bool stop : {false, true}) ExpectAgree(data, EveryN(data.size(), size), stop);
    }
  }
}

TEST_F(BlockCount, RandomInputsAndSplits) {
  std::mt19937 rng(12345);
  std::uniform_int_distribution<size_t> size(0, 3000);
  std::uniform_int_distribution<size_t> cutCount(0, 12);
  for (int round = 0; round < 1500; ++round) {
    int special = round % 3 == 0 ? 1 : (round % 3 == 1 ? 15 : 70);
    Bytes data = RandomInput(rng, size(rng), special);
    auto cuts = RandomCuts(rng, data.size(), cutCount(rng));
    for (bool stop : {false, true}) ExpectAgree(data, cuts, stop);
  }
}

// Inputs that send each scan its own way: long lines (memchr), short and
// empty lines (mask walk, whole masks of LF), dense and sparse ESC, runs of
// one value, a CR just before an LF where masks and mask batches meet.
TEST_F(BlockCount, ShapesThatChooseTheScans) {
  std::mt19937 rng(99);
  auto repeat = [](const std::string& unit, size_t times) {
    std::string s;
    for (size_t i = 0; i < times; ++i) s += unit;
    return FromText(s);
  };
  std::vector<Bytes> shapes = {
      repeat("\n", 70000),
      FromText(std::string(64, 'x') + std::string(64, '\n') + "ab\n"),
      repeat("\r", 70000),
      repeat("\x1b", 70001),
      repeat("\x1b" "a", 30000),
      repeat("\x1b\x1b\x1b" "\n", 20000),
      repeat("x", 70000),
      repeat(std::string(1000, 'y') + "\r\n", 60),
      repeat(std::string(62, 'z') + "\r\n", 1000),
      repeat(std::string(8190, 'w') + "\r\n", 5),
      repeat("\r\n", 30000),
      repeat("Linje med \x9b\x86 og \x1b(s3B tekst\r\n", 2000),
  };
  Bytes longLines = RandomInput(rng, 200000, 0);
  for (auto& b : longLines) {
    if (b == LF) b = 'n';
  }
  for (size_t at = 5000; at < longLines.size(); at += 3001) longLines[at] = LF;
  longLines[8191] = CR;
  longLines[8192] = LF;
  shapes.push_back(longLines);
  for (const auto& data : shapes) {
    for (bool stop : {false, true}) {
      ExpectAgree(data, {}, stop);
      ExpectAgree(data, EveryN(data.size(), 20480), stop);
      ExpectAgree(data, EveryN(data.size(), 33), stop);
      ExpectAgree(data, RandomCuts(rng, data.size(), 30), stop);
    }
  }
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// The fuzz target once found the ESC walk reading the byte after a block
// that ends inside a 64-byte word. Each input here is an allocation of its
// own exact size, so the sanitizer build catches any such read.
TEST_F(BlockCount, ReadsNoByteBeyondTheBlock) {
  for (size_t size = 1; size <= 200; ++size) {
    for (size_t escEvery : {1, 2, 3, 7}) {
      std::unique_ptr<uint8_t[]> block(new uint8_t[size]);
      for (size_t i = 0; i < size; ++i) block[i] = i % escEvery == 0 ? ESC : 'x';
      std::span<const uint8_t> bytes(block.get(), size);
      CarryState fastCarry, plainCarry;
      CensusCounterSet fast, plain;
      CountBlock(bytes, false, fastCarry, fast);
      CountBlockPlain(bytes, false, plainCarry, plain);
      ASSERT_EQ(fast.EscFollowerCount, plain.EscFollowerCount) << size << " " << escEvery;
      ASSERT_EQ(fast.CharCount, plain.CharCount) << size << " " << escEvery;
    }
  }
}

}  // namespace
}  // namespace engine
