// The places of each kind: the scan inside the range summaries, with the
// input cut into ranges anywhere, fed in pieces of any size and joined in
// order, against the plain reference on the whole input.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/placesreference.h"
#include "engine/rangesummary.h"

namespace engine {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Of(const std::string& s) { return Bytes(s.begin(), s.end()); }

std::string Show(const FilePlaces& f) {
  std::ostringstream out;
  for (size_t k = 0; k < PlaceKindCount; ++k) {
    if (f[k].Count == 0 && f[k].Places.empty()) continue;
    out << PlaceKindNames[k] << " " << f[k].Count << ":";
    for (const Place& p : f[k].Places)
      out << " @" << p.Offset << " " << p.Line << ":" << p.Column << "/" << p.CharColumn << " len "
          << p.Length << (k == static_cast<size_t>(PlaceKind::LongLine)
                              ? " chars " + std::to_string(p.Characters)
                              : "");
    out << "\n";
  }
  return out.str();
}

// The summary of [from, to), fed `piece` bytes at a time, then the bytes
// after it for as long as its last line wants them.
RangeSummary SummariseWithPlaces(const Bytes& in, size_t from, size_t to, size_t piece, bool stop,
                                 const PlaceSettings& settings, bool startsInput) {
  RangeSummariser s;
  StartSummary(s, stop, settings.Utf8);
  StartPlaces(s, settings, startsInput);
  std::span<const uint8_t> all(in);
  for (size_t at = from; at < to; at += piece)
    FeedSummary(s, all.subspan(at, std::min(piece, to - at)));
  for (size_t at = to; at < in.size() && PlacesWantBytesBeyond(s); at += piece)
    FeedPlacesBeyond(s, all.subspan(at, std::min(piece, in.size() - at)));
  return FinishSummary(s);
}

FilePlaces PlacesOfWhole(const RangeSummary& whole, bool utf8) {
  CensusCounterSet counters = CountersOf(whole);
  if (utf8) counters.Utf8 = FinishVerdict(whole.Utf8, counters.CharCount);
  return PlacesOf(whole.Places, whole.Length, counters);
}

// The input cut at `cuts` (ascending), each range summarised apart.
FilePlaces SplitPlaces(const Bytes& in, const std::vector<size_t>& cuts, size_t piece, bool stop,
                       const PlaceSettings& settings) {
  RangeSummary joined;
  size_t from = 0;
  for (size_t k = 0; k <= cuts.size(); ++k) {
    size_t to = k < cuts.size() ? cuts[k] : in.size();
    AppendRange(joined, SummariseWithPlaces(in, from, to, piece, stop, settings, k == 0));
    from = to;
  }
  return PlacesOfWhole(joined, settings.Utf8);
}

// The census's own fold: a first block, then ranges counted elsewhere and
// joined into it, then the rest fed to it as a stream.
FilePlaces FoldPlaces(const Bytes& in, size_t first, size_t streamFrom, size_t ranges, bool stop,
                      const PlaceSettings& settings) {
  std::span<const uint8_t> all(in);
  RangeSummariser fold;
  StartSummary(fold, stop, settings.Utf8);
  StartPlaces(fold, settings, true);
  FeedSummary(fold, all.first(first));
  if (!SummaryStopped(fold)) {
    for (size_t at = first; at < in.size() && PlacesWantBytesBeyond(fold); at += 7)
      FeedPlacesBeyond(fold, all.subspan(at, std::min<size_t>(7, in.size() - at)));
    RangeSummary middle;
    for (size_t k = 0; k < ranges; ++k) {
      size_t from = first + (streamFrom - first) * k / ranges;
      size_t to = first + (streamFrom - first) * (k + 1) / ranges;
      AppendRange(middle, SummariseWithPlaces(in, from, to, 5, stop, settings, false));
    }
    AppendSummary(fold, middle);
    FeedSummary(fold, all.subspan(streamFrom));
  }
  return PlacesOfWhole(FinishSummary(fold), settings.Utf8);
}

FilePlaces Reference(const Bytes& in, bool stop, const PlaceSettings& settings) {
  return PlacesReference(in, stop, settings);
}

struct Case {
  const char* Name;
  std::string Input;
  PlaceKind Kind;
  std::vector<std::array<int64_t, 4>> Want;  // offset, line, column, character column
};

const PlaceSettings Wide{3, 4, true};

// One kind each, with every place written out by hand.
const std::vector<Case> Crafted = {
    {"nul", std::string("ab\ncd\0e\n\0", 9), PlaceKind::Nul, {{5, 2, 3, 3}, {8, 3, 1, 1}}},
    {"control", "a\x01\n\x7f\x0b\x1b", PlaceKind::Control, {{1, 1, 2, 2}, {3, 2, 1, 1}, {4, 2, 2, 2}}},
    {"esc", "x\x1b[1m\n\x1b\x1b", PlaceKind::Esc, {{1, 1, 2, 2}, {6, 2, 1, 1}, {7, 2, 2, 2}}},
    {"sub", "ab\x1a\ncd\x1a", PlaceKind::Sub, {{2, 1, 3, 3}, {6, 2, 3, 3}}},
    {"high", "\xc3\xa9t\xc3\xa9\n\x91", PlaceKind::High, {{0, 1, 1, 1}, {1, 1, 2, -1}, {3, 1, 4, 3}}},
    {"lone-cr", "a\rb\r\r\n", PlaceKind::LoneCr, {{1, 1, 2, 2}, {3, 1, 4, 4}}},
    {"lone-lf", "a\r\nb\nc\n", PlaceKind::LoneLf, {{4, 2, 2, 2}, {6, 3, 2, 2}}},
    {"crlf", "a\nb\r\n\r\n", PlaceKind::CrLf, {{3, 2, 2, 2}, {5, 3, 1, 1}}},
    {"utf8", "ok\xe2\x82z\n\xff\xc3", PlaceKind::Utf8, {{2, 1, 3, 3}, {6, 2, 1, 1}, {7, 2, 2, -1}}},
    {"bom", "\xef\xbb\xbfhi\n", PlaceKind::Bom, {{0, 1, 1, 1}}},
    {"trailing-blank", "a \nb\t \r\nc\f\n  ", PlaceKind::TrailingBlank,
     {{1, 1, 2, 2}, {4, 2, 2, 2}, {9, 3, 2, 2}}},
    {"tab-indent", "\tx\n \t y\n  \n\t\n", PlaceKind::TabIndent, {{0, 1, 1, 1}, {4, 2, 2, 2}}},
    {"space-indent", " x\n\ty\n  \n  z", PlaceKind::SpaceIndent, {{0, 1, 1, 1}, {9, 4, 1, 1}}},
    {"longest-line", "ab\nabcd\nabcd\nabcdefgh", PlaceKind::LongestLine, {{3, 2, 1, 1}}},
    // Well-formed, three characters in six bytes: not longer than 4.
    {"long-line", "abcde\n\xc3\xa9\xc3\xa9\xc3\xa9\n\xe9\xe9\xe9\xe9\xe9\n12345", PlaceKind::LongLine,
     {{0, 1, 1, 1}, {13, 3, 1, 1}, {19, 4, 1, 1}}},
    {"no-final-newline", "a\nb\xc3\xa9", PlaceKind::NoFinalNewline, {{5, 2, 4, 3}}},
};

TEST(Places, EachKindAtItsPlaces) {
  for (const Case& c : Crafted) {
    SCOPED_TRACE(c.Name);
    Bytes in = Of(c.Input);
    FilePlaces ref = Reference(in, false, Wide);
    const KindPlaces& got = ref[static_cast<size_t>(c.Kind)];
    ASSERT_EQ(got.Places.size(), c.Want.size()) << Show(ref);
    for (size_t i = 0; i < c.Want.size(); ++i) {
      const Place& p = got.Places[i];
      EXPECT_EQ((std::array<int64_t, 4>{p.Offset, p.Line, p.Column, p.CharColumn}), c.Want[i])
          << "place " << i << "\n" << Show(ref);
    }
    // And the scan, whole and cut at every byte.
    EXPECT_EQ(Show(SplitPlaces(in, {}, in.size() + 1, false, Wide)), Show(ref));
    for (size_t cut = 0; cut <= in.size(); ++cut) {
      SCOPED_TRACE("cut at " + std::to_string(cut));
      ASSERT_EQ(Show(SplitPlaces(in, {cut}, 1, false, Wide)), Show(ref));
    }
  }
}

TEST(Places, EmptyInputHasNone) {
  FilePlaces f = SplitPlaces({}, {}, 1, false, Wide);
  EXPECT_EQ(Show(f), "");
  EXPECT_EQ(Show(Reference({}, false, Wide)), "");
}

TEST(Places, CountsGoOnPastTheLimit) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += " x \t\n";
  Bytes in = Of(text + std::string(50, '\0'));
  PlaceSettings two{2, -1, false};
  FilePlaces f = SplitPlaces(in, {7, 123, 300}, 13, false, two);
  for (PlaceKind k : {PlaceKind::TrailingBlank, PlaceKind::SpaceIndent, PlaceKind::Nul}) {
    const KindPlaces& kp = f[static_cast<size_t>(k)];
    EXPECT_EQ(kp.Places.size(), 2u) << NameOf(k);
    EXPECT_EQ(kp.Count, k == PlaceKind::Nul ? 50 : 100) << NameOf(k);
  }
  EXPECT_EQ(Show(f), Show(Reference(in, false, two)));
}

TEST(Places, TheSubStopEndsThem) {
  Bytes in = Of("a \n\x1a\0 \n\0");
  PlaceSettings s{5, 0, true};
  FilePlaces f = SplitPlaces(in, {2, 4}, 1, true, s);
  EXPECT_EQ(Show(f), Show(Reference(in, true, s)));
  EXPECT_EQ(f[static_cast<size_t>(PlaceKind::Nul)].Count, 0);
  EXPECT_EQ(f[static_cast<size_t>(PlaceKind::NoFinalNewline)].Count, 1);
}

// Random inputs rich in every kind, with long stretches of plain text so that
// the quiet chunks are skipped too, cut and fed in every way.
Bytes RandomInput(std::mt19937& rng, size_t size) {
  static const std::string Rare = std::string("\0\x01\x1b\x1a\x7f\t\r\x0b\x0c\xc3\xa9\xe2\x82\xac\xff\xef\xbb\xbf", 19);
  Bytes b(size);
  bool plain = false;
  for (size_t i = 0; i < size; ++i) {
    if (rng() % 200 == 0) plain = !plain;
    auto r = static_cast<uint32_t>(rng() % 100);
    if (plain) {
      b[i] = r < 3 ? '\n' : r < 15 ? ' ' : static_cast<uint8_t>('a' + r % 26);
    } else {
      b[i] = r < 12   ? '\n'
             : r < 30 ? ' '
             : r < 50 ? static_cast<uint8_t>(Rare[rng() % Rare.size()])
                      : static_cast<uint8_t>('a' + r % 26);
    }
  }
  return b;
}

TEST(Places, RandomInputsCutAnywhereGiveTheReference) {
  std::mt19937 rng(2026);
  for (int round = 0; round < 150; ++round) {
    Bytes in = RandomInput(rng, 1 + rng() % 3000);
    bool stop = round % 5 == 0;
    PlaceSettings settings{1 + static_cast<int64_t>(rng() % 4), round % 3 == 0 ? -1 : static_cast<int64_t>(rng() % 90),
                           round % 2 == 0};
    std::string want = Show(Reference(in, stop, settings));
    SCOPED_TRACE("round " + std::to_string(round));
    for (size_t workers : {1u, 2u, 16u}) {
      std::vector<size_t> cuts;
      for (size_t k = 1; k < workers; ++k) cuts.push_back(in.size() * k / workers);
      for (size_t piece : {1u, 64u, 100u, 4096u})
        ASSERT_EQ(Show(SplitPlaces(in, cuts, piece, stop, settings)), want)
            << workers << " ranges, pieces of " << piece;
    }
    std::vector<size_t> cuts;
    for (size_t at = rng() % 200; at < in.size(); at += rng() % 300) cuts.push_back(at);
    ASSERT_EQ(Show(SplitPlaces(in, cuts, 1 + rng() % 200, stop, settings)), want);
    size_t first = rng() % (in.size() + 1);
    size_t streamFrom = first + rng() % (in.size() - first + 1);
    ASSERT_EQ(Show(FoldPlaces(in, first, streamFrom, 1 + rng() % 5, stop, settings)), want);
  }
}

// A long plain stretch of text with the kinds placed at the chunk edges.
TEST(Places, KindsAtTheEdgesOfQuietChunks) {
  // With a line limit every chunk's LFs are looked at; without, plain runs
  // pass whole.
  for (PlaceSettings settings : {PlaceSettings{4, 70, true}, PlaceSettings{1, -1, false}})
  for (size_t at = 56; at < 200; ++at) {
    for (const char* kind : {" \n", "\n ", "\n\t", "\r", "\xc3\xa9", "\x1b", " ", "\n"}) {
      std::string text;
      for (int i = 0; i < 40; ++i) text += "word and words\n";
      std::string tail(300, 'x');
      std::string s = text.substr(0, at) + kind + tail;
      Bytes in = Of(s);
      std::string want = Show(Reference(in, false, settings));
      // (Plain runs pass whole once the first LF is behind the scan, from
      // the next batch of chunks on: so the input comes in short pieces.)
      ASSERT_EQ(Show(SplitPlaces(in, {}, 128, false, settings)), want) << at << kind;
      ASSERT_EQ(Show(SplitPlaces(in, {at - 3, at + 1}, 64, false, settings)), want) << at << kind;
    }
  }
}

// A kind that first occurs in a late piece, after pieces the census says
// hold none of it, in CR-LF or LF text, then LF lines with a byte above 127
// (so that the chunks are judged as text that is not plain): a CR LF cut
// between two pieces leaves the second without a CR.
TEST(Places, KindsInPiecesAfterPiecesWithoutThem) {
  // (With many places wanted, none of the kinds is full.)
  for (PlaceSettings settings : {PlaceSettings{3, -1, false}, PlaceSettings{2, -1, true},
                                 PlaceSettings{1000, -1, false}})
  for (size_t piece : {256u, 4096u})
  for (size_t at = piece - 70; at < piece + 70; at += 5) {
    for (const char* kind : {"\r", "\r\n", "\x00", "\x1b", "\x1a", "\x7f", "\xc3\xa9", "\xff", "\n", " \r\n"}) {
      std::string crlf, lf;
      while (crlf.size() < 2 * piece) crlf += "words on a line\r\n";
      while (lf.size() < 2 * piece) lf += "words on a l\xefne\n";
      for (const std::string& before : {crlf, lf}) {
        Bytes in = Of(before.substr(0, at) + kind + lf);
        std::string want = Show(Reference(in, false, settings));
        ASSERT_EQ(Show(SplitPlaces(in, {}, piece, false, settings)), want) << piece << " " << at << kind;
        ASSERT_EQ(Show(SplitPlaces(in, {}, at + 1, false, settings)), want) << piece << " " << at << kind;
      }
    }
  }
}

// UTF-8 sequences, well-formed, ill-formed and cut short, before a trailing
// blank in the same line, where the places of bytes above 127 are all found
// already (the first line's): the columns in characters after them.
TEST(Places, SequencesBeforeAPlaceOnceNoHighByteIsWanted) {
  for (PlaceSettings settings : {PlaceSettings{1, -1, false}, PlaceSettings{1, -1, true}})
  for (size_t at = 0; at < 140; ++at) {
    for (const char* seq : {"\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xe0\x80\x80",
                            "\xe0\xa0\x80", "\xed\xa0\x80", "\xf0\x80\x80\x80", "\xf4\x90\x80\x80",
                            "\xc3", "\xe2\x82", "\x80", "\xc0\xaf"}) {
      Bytes in = Of("\xff\n" + std::string(at, 'a') + seq + "b \n" + std::string(100, 'c') + "\n");
      std::string want = Show(Reference(in, false, settings));
      ASSERT_EQ(Show(SplitPlaces(in, {}, 4096, false, settings)), want) << at << seq;
    }
  }
}

}  // namespace
}  // namespace engine
