// The census of one range of the input as a value that can be joined to the
// census of the range after it. The join is associative and the empty
// summary is its identity, so an input may be cut anywhere, its ranges
// counted anywhere (on other threads, other machines), and the summaries
// joined in input order give exactly the counters of one pass from the start.
//
// A summary is a frame (the length, the SUB stop) around parts. Each part
// keeps what it knows of its range's bytes, with what its edges need to be
// joined; the frame hands every part the same bytes (cut after the SUB of
// the stop) and joins the parts only while nothing before has stopped. A new
// kind of count joins by adding a part: a field in RangeSummary and a line
// each in the summariser's Feed and Finish and in AppendRange, and one in
// the Members lists of engine/summarycodec.h, which ship summaries as bytes.
#pragma once

#include <cstdint>
#include <limits>
#include <span>

#include "engine/blockcount.h"
#include "engine/counters.h"
#include "engine/places.h"
#include "engine/utf8verdict.h"
#include "engine/zeroplaces.h"

namespace engine {

// The census part: the counters of the range's bytes, each as a census
// starting at the range would count it, with the edges a join needs.
struct RangeCensus {
  std::array<int64_t, 256> CharCount{};
  // The ESC followers as counted from a fresh start at the range: its leading
  // ESC run taken as beginning there. A join corrects them where an ESC of
  // the range before makes the run one longer.
  std::array<int64_t, 256> EscFollowerCount{};
  int64_t LeadEscRun = 0;       // ESC at the start of the range
  uint8_t AfterLeadEsc = 0;     // the byte after that run; when the range is not all ESC
  bool PendingEsc = false;      // counted fresh, the last ESC still waits for its follower
  uint8_t FirstByte = 0, LastByte = 0;  // when the range is not empty
  int64_t CrLfCount = 0;        // CR LF pairs inside the range
  bool HasLf = false;
  int64_t LeadLength = 0;       // bytes before the first LF (all of them when none)
  int64_t TrailLength = 0;      // bytes after the last LF (all of them when none)
  // The lines that begin after the first LF and end with a later one.
  int64_t InnerMinLength = std::numeric_limits<int64_t>::max();
  int64_t InnerMaxLength = -1;

  bool operator==(const RangeCensus&) const = default;
};

struct RangeSummary {
  int64_t Length = 0;    // bytes covered, up to and including the SUB of the stop
  bool Stopped = false;  // ends with the SUB of the stop: nothing after it counts
  RangeCensus Census;
  // The UTF-8 verdict on the same bytes, where the summariser was asked for
  // one; otherwise the verdict on nothing.
  Utf8RangeState Utf8;
  // The zero bytes by their place, where the summariser was asked for them
  // (the text's kind); otherwise those of nothing.
  ZeroPlaces Zeros;
  // The places of each kind, where the summariser was asked for them.
  RangePlaces Places;

  bool operator==(const RangeSummary&) const = default;
};

// left becomes the summary of left's range followed by right's.
void AppendRange(RangeSummary& left, const RangeSummary& right);

// The counters of a census whose input is the summary's range from its start.
CensusCounterSet CountersOf(const RangeSummary& whole);

// The fold of a census: builds the summary of a range from its bytes in
// pieces of any size, with the fast block census, and joins to it, in input
// order, summaries of ranges made elsewhere. The pieces change nothing.
struct RangeSummariser {
  bool StopAtSub = false;
  bool JudgeUtf8 = false;
  bool PlaceZeros = false;
  RangeSummary Joined;        // everything before the open range
  // The open range: the bytes fed since the last summary joined.
  RangeSummary Summary;
  CarryState Carry;
  CensusCounterSet Counters;  // the block census of the bytes after the first LF
  bool LeadEscOpen = true;    // no byte but ESC seen yet
  PlaceScan Places;           // the open range's places, where asked for
};

void StartSummary(RangeSummariser& s, bool stopAtSub, bool judgeUtf8 = false,
                  bool placeZeros = false);
// Asks for the places too (after StartSummary); startsInput: the bytes fed
// first begin the input. Each range after the first then needs the bytes
// beyond its end, fed through FeedPlacesBeyond while PlacesWantBytesBeyond,
// before the next summary is joined or the summary finished.
void StartPlaces(RangeSummariser& s, const PlaceSettings& settings, bool startsInput);
bool PlacesWantBytesBeyond(const RangeSummariser& s);
void FeedPlacesBeyond(RangeSummariser& s, std::span<const uint8_t> bytes);
// Adds the next bytes of the range; after the SUB of the stop, nothing.
void FeedSummary(RangeSummariser& s, std::span<const uint8_t> bytes);
// Joins the summary of the range right after everything fed and joined.
void AppendSummary(RangeSummariser& s, const RangeSummary& next);
// True once the SUB of the stop has been counted: nothing more is wanted.
bool SummaryStopped(const RangeSummariser& s);
// The bytes covered so far, fed and joined.
int64_t SummaryLength(const RangeSummariser& s);
// The summary of everything fed and joined.
RangeSummary FinishSummary(RangeSummariser& s);

// The summary of one range in one go.
RangeSummary SummariseRange(std::span<const uint8_t> bytes, bool stopAtSub,
                            bool judgeUtf8 = false, bool placeZeros = false);

}  // namespace engine
