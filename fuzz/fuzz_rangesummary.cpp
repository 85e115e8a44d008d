// Range summaries on arbitrary inputs cut at arbitrary points: joined in
// order, in whatever grouping, they give the counters of the plain byte loop
// over the whole input, the summary of the whole (the places of zero bytes
// included) and the UTF-8 verdict of the reference on the bytes
// counted. The first byte chooses the SUB stop, the number of
// cuts and the grouping; the next bytes give the cuts, then the input
// follows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "engine/blockcount.h"
#include "engine/reference.h"
#include "engine/rangesummary.h"
#include "engine/utf8verdict.h"

namespace {

using engine::RangeSummary;

// Joins summaries [from, to) as a balanced tree when `tree` is set, else
// from left to right: the join must not care.
RangeSummary Join(const std::vector<RangeSummary>& parts, size_t from, size_t to, bool tree) {
  if (!tree || to - from <= 1) {
    RangeSummary s;
    for (size_t i = from; i < to; ++i) engine::AppendRange(s, parts[i]);
    return s;
  }
  size_t middle = from + (to - from) / 2;
  RangeSummary s = Join(parts, from, middle, tree);
  engine::AppendRange(s, Join(parts, middle, to, tree));
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  bool stopAtSub = data[0] & 1;
  bool tree = data[0] & 2;
  size_t cutCount = data[0] >> 2;
  if (size < 1 + cutCount) return 0;
  std::span<const uint8_t> input(data + 1 + cutCount, size - 1 - cutCount);
  // Each cut byte is the length of the next range; the rest is the last one.
  std::vector<RangeSummary> parts;
  size_t at = 0;
  for (size_t i = 0; i < cutCount; ++i) {
    size_t length = std::min<size_t>(data[1 + i], input.size() - at);
    parts.push_back(engine::SummariseRange(input.subspan(at, length), stopAtSub, true, true));
    at += length;
  }
  parts.push_back(engine::SummariseRange(input.subspan(at), stopAtSub, true, true));

  engine::CensusCounterSet want;
  engine::CarryState carry;
  engine::CountBlockPlain(input, stopAtSub, carry, want);
  RangeSummary joined = Join(parts, 0, parts.size(), tree);
  if (engine::CountersOf(joined) != want) std::abort();
  if (joined != engine::SummariseRange(input, stopAtSub, true, true)) std::abort();
  auto counted = input.first(static_cast<size_t>(joined.Length));
  if (engine::FinishVerdict(joined.Utf8, want.CharCount) != engine::JudgeReference(counted))
    std::abort();
  return 0;
}
