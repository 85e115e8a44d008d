// The one loop that reads and counts: whatever a read delivers is fed to
// a range summariser, until the reads deliver nothing, fail, or the SUB of
// the stop is counted. Shared by the census of a file and the range workers.
#pragma once

#include <cstdint>
#include <span>

#include "engine/rangesummary.h"

namespace census {

// read(buffer) returns the bytes read into the front of buffer, 0 at the
// end, or -errno. Returns 0 or the errno of the failed read.
template <typename Read>
int FeedReads(engine::RangeSummariser& fold, std::span<uint8_t> buffer, Read read) {
  while (!engine::SummaryStopped(fold)) {
    long n = read(buffer);
    if (n < 0) return static_cast<int>(-n);
    if (n == 0) return 0;
    engine::FeedSummary(fold, buffer.first(static_cast<size_t>(n)));
  }
  return 0;
}

}  // namespace census
