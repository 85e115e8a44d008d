// The fast block census against the plain byte loop on arbitrary inputs.
// The first byte of the fuzz data chooses the SUB stop and how the rest is
// split: the next bytes give block sizes, then the input follows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "engine/blockcount.h"
#include "engine/reference.h"

namespace {

using engine::CarryState;
using engine::CensusCounterSet;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  bool stopAtSub = data[0] & 1;
  size_t splitCount = (data[0] >> 1) & 15;
  if (size < 1 + 2 * splitCount) return 0;
  std::vector<size_t> blockSizes;
  for (size_t i = 0; i < splitCount; ++i) {
    // Sizes up to 65535 reach past the pieces of the fast census.
    blockSizes.push_back(static_cast<size_t>(data[1 + 2 * i] | data[2 + 2 * i] << 8) %
                         (size + 1));
  }
  std::span<const uint8_t> input(data + 1 + 2 * splitCount, size - 1 - 2 * splitCount);

  CensusCounterSet plain, fast, whole;
  CarryState plainCarry, fastCarry, wholeCarry;
  engine::CountBlockPlain(input, stopAtSub, wholeCarry, whole);
  size_t at = 0;
  for (size_t i = 0; at <= input.size(); ++i) {
    size_t len = i < blockSizes.size() ? std::min(blockSizes[i], input.size() - at)
                                       : input.size() - at;
    auto block = input.subspan(at, len);
    engine::CountBlockPlain(block, stopAtSub, plainCarry, plain);
    engine::CountBlock(block, stopAtSub, fastCarry, fast);
    at += len;
    if (i >= blockSizes.size()) break;
  }
  if (whole != plain || plain != fast ||
      fastCarry.LineLength != wholeCarry.LineLength || fastCarry.Stopped != wholeCarry.Stopped) {
    std::abort();
  }
  return 0;
}
