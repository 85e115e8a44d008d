#include "engine/rangesummary.h"

#include <algorithm>
#include <cstring>

namespace engine {
namespace {

// The census part of the join. An ESC still pending at the end of left makes
// the leading ESC run of right one longer than right counted it: its pairs
// and whether its last ESC takes the byte after it change with the parity.
void AppendCensus(RangeCensus& a, int64_t aLength, const RangeCensus& b, int64_t bLength) {
  if (bLength == 0) return;
  if (aLength == 0) {
    a = b;
    return;
  }
  for (size_t v = 0; v < 256; ++v) {
    a.CharCount[v] += b.CharCount[v];
    a.EscFollowerCount[v] += b.EscFollowerCount[v];
  }
  bool bAllEsc = b.LeadEscRun == bLength;
  bool longerRun = a.PendingEsc;
  if (longerRun) {
    bool bRunOdd = b.LeadEscRun % 2 == 1;
    if (bRunOdd) a.EscFollowerCount[ESC]++;  // its last ESC now pairs with the one before
    if (!bAllEsc) a.EscFollowerCount[b.AfterLeadEsc] += bRunOdd ? -1 : 1;
  }
  bool aAllEsc = a.LeadEscRun == aLength;
  if (aAllEsc) {
    a.LeadEscRun += b.LeadEscRun;
    a.AfterLeadEsc = b.AfterLeadEsc;
  }
  a.PendingEsc = bAllEsc ? (longerRun + b.LeadEscRun) % 2 == 1 : b.PendingEsc;

  a.CrLfCount += b.CrLfCount + (a.LastByte == CR && b.FirstByte == LF);
  a.LastByte = b.LastByte;

  if (!a.HasLf) {
    a.LeadLength += b.LeadLength;
  } else if (b.HasLf) {
    int64_t joined = a.TrailLength + b.LeadLength;
    a.InnerMinLength = std::min({a.InnerMinLength, joined, b.InnerMinLength});
    a.InnerMaxLength = std::max({a.InnerMaxLength, joined, b.InnerMaxLength});
  }
  if (b.HasLf) {
    if (!a.HasLf) {
      a.InnerMinLength = b.InnerMinLength;
      a.InnerMaxLength = b.InnerMaxLength;
    }
    a.TrailLength = b.TrailLength;
  } else {
    a.TrailLength += bLength;
  }
  a.HasLf = a.HasLf || b.HasLf;
}

}  // namespace

void AppendRange(RangeSummary& left, const RangeSummary& right) {
  if (left.Stopped) return;
  AppendPlaces(left.Places, right.Places, left.Length, left.Census.CharCount[LF]);
  AppendCensus(left.Census, left.Length, right.Census, right.Length);
  if (right.Utf8.Length > 0) left.Utf8 = MergeVerdicts(left.Utf8, right.Utf8);
  AppendZeroPlaces(left.Zeros, right.Zeros);
  left.Length += right.Length;
  left.Stopped = right.Stopped;
}

CensusCounterSet CountersOf(const RangeSummary& whole) {
  const RangeCensus& c = whole.Census;
  CensusCounterSet k;
  k.CharCount = c.CharCount;
  k.EscFollowerCount = c.EscFollowerCount;
  k.CrLfCount = c.CrLfCount;
  if (c.HasLf) {
    k.MinLineLength = std::min(c.LeadLength, c.InnerMinLength);
    k.MaxLineLength = std::max(c.LeadLength, c.InnerMaxLength);
  }
  return k;
}

void StartSummary(RangeSummariser& s, bool stopAtSub, bool judgeUtf8, bool placeZeros) {
  s = RangeSummariser{};
  s.StopAtSub = stopAtSub;
  s.JudgeUtf8 = judgeUtf8;
  s.PlaceZeros = placeZeros;
}

namespace {

void FeedLeadEscRun(RangeSummariser& s, std::span<const uint8_t> bytes) {
  RangeCensus& c = s.Summary.Census;
  for (uint8_t b : bytes) {
    if (b != ESC) {
      c.AfterLeadEsc = b;
      s.LeadEscOpen = false;
      return;
    }
    c.LeadEscRun++;
  }
}

// The census part: the bytes up to the first LF close the lead line, whose
// length is kept apart from the lines after it.
void FeedCensus(RangeSummariser& s, std::span<const uint8_t> bytes) {
  RangeCensus& c = s.Summary.Census;
  if (s.Summary.Length == 0) c.FirstByte = bytes.front();
  c.LastByte = bytes.back();
  if (s.LeadEscOpen) FeedLeadEscRun(s, bytes);
  if (!c.HasLf) {
    const void* lf = std::memchr(bytes.data(), LF, bytes.size());
    if (lf == nullptr) {
      CountBlock(bytes, false, s.Carry, s.Counters);
      return;
    }
    size_t lead = static_cast<size_t>(static_cast<const uint8_t*>(lf) - bytes.data()) + 1;
    CountBlock(bytes.first(lead), false, s.Carry, s.Counters);
    c.HasLf = true;
    c.LeadLength = s.Counters.MaxLineLength;
    s.Counters.MinLineLength = std::numeric_limits<int64_t>::max();
    s.Counters.MaxLineLength = -1;
    bytes = bytes.subspan(lead);
  }
  CountBlock(bytes, false, s.Carry, s.Counters);
}

void FinishCensus(RangeSummariser& s) {
  RangeCensus& c = s.Summary.Census;
  c.CharCount = s.Counters.CharCount;
  c.EscFollowerCount = s.Counters.EscFollowerCount;
  c.CrLfCount = s.Counters.CrLfCount;
  c.PendingEsc = s.Carry.PendingEsc;
  c.InnerMinLength = s.Counters.MinLineLength;
  c.InnerMaxLength = s.Counters.MaxLineLength;
  if (c.HasLf) {
    c.TrailLength = s.Carry.LineLength;
  } else {
    c.LeadLength = c.TrailLength = s.Summary.Length;
  }
}

// The open range joins the rest, and a new one opens after it.
void CloseOpenRange(RangeSummariser& s) {
  FinishCensus(s);
  if (s.Places.On) s.Summary.Places = FinishPlaceScan(s.Places);
  AppendRange(s.Joined, s.Summary);
  s.Summary = RangeSummary{};
  if (s.Places.On) StartPlaceScan(s.Places, s.Places.Out.Settings, s.StopAtSub, false);
  s.Carry = CarryState{};
  s.Counters = CensusCounterSet{};
  s.LeadEscOpen = true;
}

}  // namespace

namespace {

// The text's kind asks only whether the bytes are UTF-8: a range's verdict
// stops at its first fault, so that text in a single-byte code page pays
// for no more than its first stretch. Faults only add up in a join, so the
// verdict on the whole still tells valid from not exactly.
void JudgeUtf8Validity(Utf8RangeState& verdict, std::span<const uint8_t> bytes) {
  constexpr size_t Stretch = 16384;
  for (size_t at = 0; at < bytes.size() && verdict.Faults == 0; at += Stretch)
    JudgeBytes(verdict, bytes.subspan(at, std::min(Stretch, bytes.size() - at)));
}

// One piece: counted, then judged while it is still in the cache.
void FeedPiece(RangeSummariser& s, std::span<const uint8_t> bytes) {
  int64_t zerosBefore = s.Counters.CharCount[0];
  int64_t controlsBefore = s.PlaceZeros ? ZeroNeighbourControlCount(s.Counters.CharCount) : 0;
  int64_t surrogatesBefore = s.PlaceZeros ? ZeroNeighbourSurrogateCount(s.Counters.CharCount) : 0;
  FeedCensus(s, bytes);
  if (s.JudgeUtf8) {
    JudgeBytes(s.Summary.Utf8, bytes);
  } else if (s.PlaceZeros) {
    JudgeUtf8Validity(s.Summary.Utf8, bytes);
  }
  if (s.PlaceZeros) {
    bool holdsZero = s.Counters.CharCount[0] > zerosBefore;
    CountZeroPlaces(s.Summary.Zeros, bytes, holdsZero,
                    ZeroNeighbourControlCount(s.Counters.CharCount) > controlsBefore,
                    ZeroNeighbourSurrogateCount(s.Counters.CharCount) > surrogatesBefore);
  }
  if (s.Places.On) ScanPlaces(s.Places, bytes, s.Counters);
  s.Summary.Length += static_cast<int64_t>(bytes.size());
}

}  // namespace

void FeedSummary(RangeSummariser& s, std::span<const uint8_t> bytes) {
  if (SummaryStopped(s) || bytes.empty()) return;
  bool stops = false;
  bytes = UpToSubStop(bytes, s.StopAtSub, stops);
  if (!s.JudgeUtf8 && !s.PlaceZeros && !s.Places.On) {
    FeedPiece(s, bytes);
  } else {
    constexpr size_t Piece = 262144;
    for (size_t at = 0; at < bytes.size(); at += Piece)
      FeedPiece(s, bytes.subspan(at, std::min(Piece, bytes.size() - at)));
  }
  s.Summary.Stopped = stops;
}

void AppendSummary(RangeSummariser& s, const RangeSummary& next) {
  CloseOpenRange(s);
  AppendRange(s.Joined, next);
}

void StartPlaces(RangeSummariser& s, const PlaceSettings& settings, bool startsInput) {
  StartPlaceScan(s.Places, settings, s.StopAtSub, startsInput);
}

bool PlacesWantBytesBeyond(const RangeSummariser& s) {
  return s.Places.On && !SummaryStopped(s) && WantsBytesBeyond(s.Places);
}

void FeedPlacesBeyond(RangeSummariser& s, std::span<const uint8_t> bytes) {
  if (PlacesWantBytesBeyond(s)) ScanPlacesBeyond(s.Places, bytes);
}

bool SummaryStopped(const RangeSummariser& s) { return s.Joined.Stopped || s.Summary.Stopped; }

int64_t SummaryLength(const RangeSummariser& s) { return s.Joined.Length + s.Summary.Length; }

RangeSummary FinishSummary(RangeSummariser& s) {
  CloseOpenRange(s);
  return s.Joined;
}

RangeSummary SummariseRange(std::span<const uint8_t> bytes, bool stopAtSub, bool judgeUtf8,
                            bool placeZeros) {
  RangeSummariser s;
  StartSummary(s, stopAtSub, judgeUtf8, placeZeros);
  FeedSummary(s, bytes);
  return FinishSummary(s);
}

}  // namespace engine
