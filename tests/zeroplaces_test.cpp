// The zero bytes by their place against a plain count: random bytes thick
// with zeros and the bytes beside them that the checks look for, cut
// anywhere; a single zero at every place of inputs around the vectors'
// edges; the patterns of UTF-16 and UTF-32 at every place modulo 4; and
// inputs long enough that the vector passes read their lane counters out
// more than once. Built once a vector path (tests/textkind.cmake), so that
// each path this processor has is taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>
#include <vector>

#include "engine/rangesummary.h"
#include "engine/zeroplaces.h"

namespace {

using Bytes = std::vector<uint8_t>;

engine::ZeroPlaces PlainZeroPlaces(const Bytes& in) {
  engine::ZeroPlaces z;
  z.Length = static_cast<int64_t>(in.size());
  for (size_t i = 0; i < in.size() && i < 4; ++i) z.Head[i] = in[i];
  if (!in.empty()) z.Last = in.back();
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != 0) continue;
    size_t k = i % 4;
    if (z.FirstZero < 0) z.FirstZero = static_cast<int64_t>(i);
    z.Zeros[k]++;
    if (i > 0) {
      z.ControlBefore[k] += engine::IsZeroNeighbourControl(in[i - 1]);
      z.WideBefore[k] += in[i - 1] > 0x10;
      z.SurrogateBefore[k] += in[i - 1] >= 0xD8 && in[i - 1] <= 0xDF;
    }
    if (i + 1 < in.size()) {
      z.ZeroAfter[k] += in[i + 1] == 0;
      z.ControlAfter[k] += engine::IsZeroNeighbourControl(in[i + 1]);
      z.WideAfter[k] += in[i + 1] > 0x10;
      z.SurrogateAfter[k] += in[i + 1] >= 0xD8 && in[i + 1] <= 0xDF;
    }
  }
  return z;
}

// A piece counted as the census hands it over: told exactly whether it holds
// a zero, a control and a surrogate's byte.
void CountAsTheCensus(engine::ZeroPlaces& z, std::span<const uint8_t> piece) {
  bool zero = false, control = false, surrogate = false;
  for (uint8_t b : piece) {
    zero = zero || b == 0;
    control = control || engine::IsZeroNeighbourControl(b);
    surrogate = surrogate || engine::IsZeroNeighbourSurrogate(b);
  }
  engine::CountZeroPlaces(z, piece, zero, control, surrogate);
}

// The input fed whole, after a lead of `lead` bytes counted apart (which
// moves every place modulo 4 of the rest), and joined from the two.
void ExpectCountedExactly(const Bytes& in, size_t lead = 0) {
  engine::ZeroPlaces expected = PlainZeroPlaces(in);
  std::span<const uint8_t> all(in);
  engine::ZeroPlaces whole, fed, head, rest;
  CountAsTheCensus(whole, all);
  CountAsTheCensus(fed, all.first(lead));
  CountAsTheCensus(fed, all.subspan(lead));
  CountAsTheCensus(head, all.first(lead));
  CountAsTheCensus(rest, all.subspan(lead));
  engine::AppendZeroPlaces(head, rest);
  ASSERT_EQ(whole, expected) << "length " << in.size();
  ASSERT_EQ(fed, expected) << "length " << in.size() << ", lead " << lead;
  ASSERT_EQ(head, expected) << "length " << in.size() << ", lead " << lead << " joined";
}

TEST(ZeroPlaces, JoinedAndFedInPiecesEqualAPlainCount) {
  std::mt19937 random(29);
  const Bytes alphabet = {0, 0, 0, 0, 1, 0x10, 0x11, 0xD8, 0xDF, 'a', 0xFF, 0x7F};
  for (int round = 0; round < 300; ++round) {
    Bytes in(random() % 400);
    for (uint8_t& b : in) b = alphabet[random() % alphabet.size()];
    engine::ZeroPlaces expected = PlainZeroPlaces(in);
    engine::ZeroPlaces joined, fed, told;
    size_t from = 0;
    while (from < in.size() || from == 0) {
      size_t n = std::min<size_t>(in.size() - from, random() % 2 ? random() % 11 : random() % 200);
      std::span<const uint8_t> piece(in.data() + from, n);
      engine::ZeroPlaces part;
      bool zero = std::find(piece.begin(), piece.end(), 0) != piece.end();
      engine::CountZeroPlaces(part, piece, zero);
      engine::AppendZeroPlaces(joined, part);
      engine::CountZeroPlaces(fed, piece, zero);
      CountAsTheCensus(told, piece);
      from += n;
      if (in.empty()) break;
    }
    ASSERT_EQ(joined, expected) << "round " << round;
    ASSERT_EQ(fed, expected) << "round " << round;
    ASSERT_EQ(told, expected) << "round " << round;
  }
}

// Each neighbour class beside a zero standing at every place of inputs a
// little longer and shorter than one, two and three vectors of 32 and 64
// bytes past the first byte: the first and last byte of a vector, the
// partial vector at the end, the byte the scalar count takes over at.
TEST(ZeroPlaces, OneZeroAtEveryPlaceAroundTheVectorsEdges) {
  const Bytes neighbours = {'a', 0x01, 0x0A, 0x10, 0x11, 0x7F, 0xD8, 0xDF, 0xE0};
  for (size_t length : {64, 65, 66, 67, 96, 97, 98, 129, 130, 131, 193, 194, 195}) {
    for (uint8_t beside : neighbours) {
      for (size_t at = 0; at < length; ++at) {
        Bytes in(length, 'x');
        in[at] = 0;
        if (at > 0) in[at - 1] = beside;
        if (at + 1 < length) in[at + 1] = beside;
        ExpectCountedExactly(in);
        if (HasFailure()) return;
      }
    }
  }
}

// UTF-16 and UTF-32 in both byte orders (zeros at one place in two, at
// three in four), each shifted to every place modulo 4 and begun after a
// lead of 0 to 3 bytes, with text, controls and surrogates' bytes around.
TEST(ZeroPlaces, TheUnicodeFormsAtEveryPlaceModuloFour) {
  const Bytes letters = {'a', 'Z', 0x0A, 0x09, 0xDF, 0xD8, 0x03, 0x7F, 0xE9, 0x10};
  for (size_t unit : {2, 4}) {
    for (size_t shift = 0; shift < 4; ++shift) {
      Bytes in(shift, 'q');
      for (size_t c = 0; in.size() < 700; ++c) {
        for (size_t k = 0; k < unit; ++k)
          in.push_back(k == c % unit ? letters[c % letters.size()] : 0);
      }
      for (size_t lead = 0; lead < 4; ++lead) {
        ExpectCountedExactly(in, lead);
        if (HasFailure()) return;
      }
    }
  }
}

// Long enough that each vector pass reads its lanes out several times (a
// lane counts once a vector, at most 255 times between read-outs), with and
// without controls and surrogates' bytes in the piece.
TEST(ZeroPlaces, LongInputsReadTheLanesOutExactly) {
  std::mt19937 random(4);
  for (const Bytes& alphabet : {Bytes{0, 'a'}, Bytes{0, 0, 'a', 0x0A, 0xDC}, Bytes{0, 0x02, 'a'},
                                Bytes{0}}) {
    for (size_t length : {40000, 65536 + 3}) {
      Bytes in(length);
      for (uint8_t& b : in) b = alphabet[random() % alphabet.size()];
      ExpectCountedExactly(in, random() % 4);
      if (HasFailure()) return;
    }
  }
}

// Through the census's own summary, which tells each piece what it holds
// from its counts: UTF-16 text with controls only, surrogates' bytes only,
// both or neither, some of them in one piece of the summary and not the next.
TEST(ZeroPlaces, TheSummaryTellsEachPieceWhatItHolds) {
  const std::vector<Bytes> alphabets = {{'a', 'b'}, {'a', 0x01}, {'a', 0xDB}, {'a', 0x1F, 0xD9}};
  for (const Bytes& alphabet : alphabets) {
    for (size_t lead : {0, 1}) {
      Bytes in(lead, 'a');
      std::mt19937 random(16);
      while (in.size() < 600000) {
        // Stretches of plain letters between those with the rare bytes, so
        // that whole pieces lack them.
        bool plain = (in.size() / 100000) % 2 == 0;
        in.push_back(plain ? 'x' : alphabet[random() % alphabet.size()]);
        in.push_back(0);
      }
      engine::RangeSummary summary = engine::SummariseRange(in, false, false, true);
      ASSERT_EQ(summary.Zeros, PlainZeroPlaces(in)) << "lead " << lead;
    }
  }
}

}  // namespace
