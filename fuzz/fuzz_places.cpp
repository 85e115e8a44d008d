// The places of any input cut into any ranges, fed in pieces of any size,
// against the plain reference on the whole input. The first byte chooses
// the SUB stop, the UTF-8 faults, the number of places kept and the number
// of cuts; the second the line limit (FFh: none), the third the piece size;
// then one byte a cut (the next range's length), then the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "engine/placesreference.h"
#include "engine/rangesummary.h"

namespace {

using engine::RangeSummary;

RangeSummary Summarise(std::span<const uint8_t> input, size_t from, size_t to, size_t piece,
                       bool stop, const engine::PlaceSettings& settings, bool startsInput) {
  engine::RangeSummariser s;
  engine::StartSummary(s, stop, settings.Utf8);
  engine::StartPlaces(s, settings, startsInput);
  for (size_t at = from; at < to; at += piece)
    engine::FeedSummary(s, input.subspan(at, std::min(piece, to - at)));
  for (size_t at = to; at < input.size() && engine::PlacesWantBytesBeyond(s); at += piece)
    engine::FeedPlacesBeyond(s, input.subspan(at, std::min(piece, input.size() - at)));
  return engine::FinishSummary(s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  bool stop = data[0] & 1;
  engine::PlaceSettings settings;
  settings.Utf8 = data[0] & 2;
  settings.Limit = 1 + (data[0] >> 2 & 3);
  settings.MaxLine = data[1] == 0xFF ? -1 : data[1];
  size_t piece = 1 + data[2];
  size_t cutCount = data[0] >> 4;
  if (size < 3 + cutCount) return 0;
  std::span<const uint8_t> input(data + 3 + cutCount, size - 3 - cutCount);

  RangeSummary joined;
  size_t at = 0;
  for (size_t i = 0; i <= cutCount; ++i) {
    size_t to = i < cutCount ? std::min<size_t>(at + data[3 + i], input.size()) : input.size();
    engine::AppendRange(joined, Summarise(input, at, to, piece, stop, settings, i == 0));
    at = to;
  }
  engine::CensusCounterSet counters = engine::CountersOf(joined);
  if (settings.Utf8) counters.Utf8 = engine::FinishVerdict(joined.Utf8, counters.CharCount);
  engine::FilePlaces got = engine::PlacesOf(joined.Places, joined.Length, counters);
  if (got != engine::PlacesReference(input, stop, settings)) std::abort();
  // The longest line is the census's.
  const engine::KindPlaces& longest = got[static_cast<size_t>(engine::PlaceKind::LongestLine)];
  int64_t length = longest.Places.empty() ? -1 : longest.Places[0].Length;
  if (length != counters.MaxLineLength) std::abort();
  return 0;
}
