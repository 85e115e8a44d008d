// The UTF-8 verdict: the reference against hand-made cases at every
// boundary of the table of well-formed sequences, and the fast verdict with
// its split and merge against the reference.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/reference.h"
#include "engine/utf8verdict.h"

namespace {

using engine::Utf8Kind;
using engine::Utf8Verdict;
using engine::Utf8RangeState;
using Bytes = std::vector<uint8_t>;

Utf8Verdict Ascii(int64_t bytes) { return {Utf8Kind::PureAscii, bytes, 0, false, -1, 0}; }
Utf8Verdict Valid(int64_t codePoints, int64_t beyond, bool bom = false) {
  return {Utf8Kind::Valid, codePoints, beyond, bom, -1, 0};
}
Utf8Verdict Invalid(int64_t firstFault, int64_t faults) {
  return {Utf8Kind::Invalid, 0, 0, false, firstFault, faults};
}

struct Case {
  const char* Name;
  Bytes Input;
  Utf8Verdict Expected;
};

const std::vector<Case>& CraftedCases() {
  static const std::vector<Case> cases = {
      {"empty", {}, Ascii(0)},
      {"ASCII", {'a', 0x1B, 0x7F, 0x00}, Ascii(4)},
      {"letters in UTF-8", {0xC3, 0xA6, 0xC3, 0xB8, 'x', 0xC3, 0xA5}, Valid(4, 3)},
      {"letters in code page 865", {0x91, 0x9B, 0x86}, Invalid(0, 3)},
      {"C0 overlong", {'a', 0xC0, 0x80}, Invalid(1, 2)},
      {"C1 overlong", {0xC1, 0xBF}, Invalid(0, 2)},
      {"C2 80 the first two-byte", {0xC2, 0x80, 0xDF, 0xBF}, Valid(2, 2)},
      {"E0 80 overlong", {0xE0, 0x80, 0x80}, Invalid(0, 3)},
      {"E0 A0 the first three-byte", {0xE0, 0xA0, 0x80}, Valid(1, 1)},
      {"ED 9F BF below the surrogates", {0xED, 0x9F, 0xBF}, Valid(1, 1)},
      {"ED A0 a surrogate", {'a', 'b', 0xED, 0xA0, 0x80}, Invalid(2, 3)},
      {"ED BF BF a surrogate", {0xED, 0xBF, 0xBF}, Invalid(0, 3)},
      {"EE 80 80 after the surrogates", {0xEE, 0x80, 0x80, 0xEF, 0xBF, 0xBF}, Valid(2, 2)},
      {"F0 80 overlong", {0xF0, 0x80, 0x80, 0x80}, Invalid(0, 4)},
      {"F0 90 the first four-byte", {0xF0, 0x90, 0x80, 0x80}, Valid(1, 1)},
      {"F4 8F BF BF the last", {0xF4, 0x8F, 0xBF, 0xBF}, Valid(1, 1)},
      {"F4 90 beyond U+10FFFF", {0xF4, 0x90, 0x80, 0x80}, Invalid(0, 4)},
      {"F5 to FF", {0xF5, 0x80, 0xF8, 0xFE, 0xFF, 'z'}, Invalid(0, 5)},
      {"a lone continuation", {'a', 0x80, 'b'}, Invalid(1, 1)},
      {"a lone continuation at the start", {0xBF, 0xC3, 0xA6}, Invalid(0, 1)},
      {"two-byte cut at the end", {'a', 0xC3}, Invalid(1, 1)},
      {"three-byte cut at the end", {'a', 0xE2, 0x82}, Invalid(1, 1)},
      {"four-byte cut at the end", {0xF0, 0x9F, 0x98}, Invalid(0, 1)},
      {"cut by a SUB", {0xC3, 0xA6, 0xE2, 0x1A}, Invalid(2, 1)},
      {"cut by another lead", {0xE2, 0x82, 0xC3, 0xA6}, Invalid(0, 1)},
      {"cut and no character", {0xC3, 0xFF}, Invalid(0, 2)},
      {"a byte order mark", {0xEF, 0xBB, 0xBF, 'a'}, Valid(2, 1, true)},
      {"a byte order mark alone", {0xEF, 0xBB, 0xBF}, Valid(1, 1, true)},
      {"a byte order mark not at the start", {'a', 0xEF, 0xBB, 0xBF}, Valid(2, 1)},
      {"U+FFFD itself", {'a', 0xEF, 0xBF, 0xBD, 'b'}, Valid(3, 1)},
      {"three continuations after a four-byte lead", {0xF1, 0x80, 0x80, 0x80, 0x80}, Invalid(4, 1)},
      // The examples of the Unicode Standard, chapter 3 (tables 3-8 to 3-11).
      {"standard: mixed",
       {0x61, 0xF1, 0x80, 0x80, 0xE1, 0x80, 0xC2, 0x62, 0x80, 0x63, 0x80, 0xBF, 0x64},
       Invalid(1, 6)},
      {"standard: non-shortest forms", {0xC0, 0xAF, 0xE0, 0x80, 0xBF, 0xF0, 0x81, 0x82, 0x41},
       Invalid(0, 8)},
      {"standard: surrogates", {0xED, 0xA0, 0x80, 0xED, 0xBF, 0xBF, 0xED, 0xAF, 0x41},
       Invalid(0, 8)},
      {"standard: beyond the range", {0xF4, 0x91, 0x92, 0x93, 0xFF, 0x41, 0x80, 0xBF, 0x42},
       Invalid(0, 7)},
      {"standard: truncated", {0xE1, 0x80, 0xE2, 0xF0, 0x91, 0x92, 0xF1, 0xBF, 0x41},
       Invalid(0, 4)},
  };
  return cases;
}

std::array<int64_t, 256> CountsOf(const Bytes& input) {
  std::array<int64_t, 256> counts{};
  for (uint8_t b : input) counts[b]++;
  return counts;
}

Utf8RangeState FastVerdict(const Bytes& input, size_t from, size_t to) {
  Utf8RangeState v;
  engine::JudgeBytes(v, std::span<const uint8_t>(input.data() + from, to - from));
  return v;
}

Utf8RangeState PlainVerdict(const Bytes& input) {
  Utf8RangeState v;
  for (uint8_t b : input) engine::JudgeByte(v, b);
  return v;
}

std::string Hex(const Bytes& input) {
  std::string s;
  for (uint8_t b : input) s += "0123456789ABCDEF"[b >> 4], s += "0123456789ABCDEF"[b & 15], s += ' ';
  return s;
}

TEST(Utf8Reference, CraftedCases) {
  for (const Case& c : CraftedCases()) {
    EXPECT_EQ(engine::JudgeReference(c.Input), c.Expected) << c.Name;
  }
}

TEST(Utf8RangeState, FastEqualsReferenceOnCraftedCases) {
  for (const Case& c : CraftedCases()) {
    Utf8RangeState whole = FastVerdict(c.Input, 0, c.Input.size());
    EXPECT_EQ(whole, PlainVerdict(c.Input)) << c.Name;
    EXPECT_EQ(engine::FinishVerdict(whole, CountsOf(c.Input)), c.Expected) << c.Name;
  }
}

// Two and three ranges, cut at every pair of places, merged both ways.
TEST(Utf8RangeState, EverySplitOfTheCraftedCases) {
  for (const Case& c : CraftedCases()) {
    const Bytes& in = c.Input;
    Utf8RangeState whole = FastVerdict(in, 0, in.size());
    for (size_t i = 0; i <= in.size(); ++i) {
      Utf8RangeState a = FastVerdict(in, 0, i), b = FastVerdict(in, i, in.size());
      ASSERT_EQ(engine::MergeVerdicts(a, b), whole) << c.Name << " split at " << i;
      for (size_t j = i; j <= in.size(); ++j) {
        Utf8RangeState m = FastVerdict(in, i, j), z = FastVerdict(in, j, in.size());
        Utf8RangeState left = engine::MergeVerdicts(engine::MergeVerdicts(a, m), z);
        Utf8RangeState right = engine::MergeVerdicts(a, engine::MergeVerdicts(m, z));
        ASSERT_EQ(left, whole) << c.Name << " split at " << i << " and " << j;
        ASSERT_EQ(right, whole) << c.Name << " split at " << i << " and " << j;
      }
    }
    // One byte a range, each merged on.
    Utf8RangeState merged;
    for (size_t i = 0; i < in.size(); ++i) merged = engine::MergeVerdicts(merged, FastVerdict(in, i, i + 1));
    EXPECT_EQ(merged, whole) << c.Name;
  }
}

// Text built from pieces that go near every boundary: ASCII runs, valid
// sequences of each length, and now and then a stray byte; long enough to
// reach the vector check and the table walk.
Bytes RandomText(std::mt19937_64& rng, size_t length, int strayOneIn) {
  static const std::vector<Bytes> pieces = {
      {'a'}, {'b', 'c', 'd', 'e', ' '}, {'\r', '\n'}, {0x1A}, {0xC3, 0xA6}, {0xC2, 0x80},
      {0xDF, 0xBF}, {0xE0, 0xA0, 0x80}, {0xE2, 0x82, 0xAC}, {0xED, 0x9F, 0xBF},
      {0xEF, 0xBF, 0xBD}, {0xEF, 0xBB, 0xBF}, {0xF0, 0x90, 0x80, 0x80}, {0xF4, 0x8F, 0xBF, 0xBF},
      {0xF3, 0xA0, 0x81, 0x81}};
  Bytes out;
  while (out.size() < length) {
    if (strayOneIn > 0 && rng() % strayOneIn == 0) {
      out.push_back(static_cast<uint8_t>(rng()));
    } else if (rng() % 4 == 0) {
      for (int i = 0; i < 40; ++i) out.push_back(static_cast<uint8_t>('a' + rng() % 26));
    } else {
      const Bytes& p = pieces[rng() % pieces.size()];
      out.insert(out.end(), p.begin(), p.end());
    }
  }
  out.resize(length);  // may cut the last sequence
  return out;
}

TEST(Utf8RangeState, FastEqualsReferenceOnRandomInputs) {
  std::mt19937_64 rng(14);
  for (int round = 0; round < 400; ++round) {
    size_t length = rng() % (round < 200 ? 64 : 20000);
    int stray = std::array<int, 5>{0, 3, 50, 2000, 100000}[rng() % 5];
    Bytes in = RandomText(rng, length, stray);
    if (round % 7 == 0) {  // one fault planted in valid text
      in = RandomText(rng, length, 0);
      if (!in.empty()) in[rng() % in.size()] = static_cast<uint8_t>(0x80 + rng() % 128);
    }
    Utf8RangeState whole = FastVerdict(in, 0, in.size());
    ASSERT_EQ(whole, PlainVerdict(in)) << Hex(in);
    ASSERT_EQ(engine::FinishVerdict(whole, CountsOf(in)), engine::JudgeReference(in)) << Hex(in);
    // A few ranges of random sizes, merged on in order.
    Utf8RangeState merged;
    for (size_t at = 0; at < in.size();) {
      size_t len = std::min(in.size() - at, static_cast<size_t>(rng() % (rng() % 2 ? 8 : 9000)));
      merged = engine::MergeVerdicts(merged, FastVerdict(in, at, at + len));
      at += len;
    }
    ASSERT_EQ(merged, whole) << Hex(in);
  }
}

// Each crafted case in the middle of long valid text, at every place of a
// 64-byte window: the vector check of valid stretches must see each fault.
TEST(Utf8RangeState, CraftedCasesInsideLongValidText) {
  std::mt19937_64 rng(3629);
  Bytes before = RandomText(rng, 5000, 0), after = RandomText(rng, 5000, 0);
  // Valid to the end: the cut of RandomText may leave a sequence open.
  while (engine::JudgeReference(before).Kind != Utf8Kind::Valid) before.pop_back();
  while (engine::JudgeReference(after).Kind != Utf8Kind::Valid) after.pop_back();
  // ASCII after the case: a sequence it leaves open must not pass unseen
  // when the vector check skips a block of ASCII.
  after.insert(after.begin(), 130, 'b');
  for (const Case& c : CraftedCases()) {
    for (size_t shift = 0; shift < 64; ++shift) {
      Bytes in(shift, 'a');
      in.insert(in.end(), before.begin(), before.end());
      in.insert(in.end(), c.Input.begin(), c.Input.end());
      in.insert(in.end(), after.begin(), after.end());
      Utf8RangeState whole = FastVerdict(in, 0, in.size());
      ASSERT_EQ(engine::FinishVerdict(whole, CountsOf(in)), engine::JudgeReference(in))
          << c.Name << " at " << shift;
      ASSERT_EQ(whole, PlainVerdict(in)) << c.Name << " at " << shift;
    }
  }
}

// Each crafted case inside ASCII, at every place of two 64-byte vectors:
// the bytes of the vector check's neighbouring lanes are then ASCII too, so
// a fault seen only across a lane's edge has nothing else to give it away.
TEST(Utf8RangeState, CraftedCasesInsideAsciiText) {
  for (const Case& c : CraftedCases()) {
    for (size_t shift = 0; shift < 128; ++shift) {
      Bytes in(200 + shift, 'a');
      in.insert(in.end(), c.Input.begin(), c.Input.end());
      in.insert(in.end(), 300, 'b');
      Utf8RangeState whole = FastVerdict(in, 0, in.size());
      ASSERT_EQ(engine::FinishVerdict(whole, CountsOf(in)), engine::JudgeReference(in))
          << c.Name << " at " << shift;
      ASSERT_EQ(whole, PlainVerdict(in)) << c.Name << " at " << shift;
    }
  }
}

// The same figures when the bytes are handed over in pieces, as the census
// reads them.
TEST(Utf8RangeState, JudgingOnInPiecesIsJudgingAtOnce) {
  std::mt19937_64 rng(865);
  for (int round = 0; round < 100; ++round) {
    Bytes in = RandomText(rng, rng() % 30000, round % 3 == 0 ? 0 : 500);
    Utf8RangeState piecewise;
    for (size_t at = 0; at < in.size();) {
      size_t len = std::min(in.size() - at, static_cast<size_t>(rng() % 7000));
      engine::JudgeBytes(piecewise, std::span<const uint8_t>(in.data() + at, len));
      at += len;
    }
    ASSERT_EQ(piecewise, FastVerdict(in, 0, in.size()));
  }
}

}  // namespace
