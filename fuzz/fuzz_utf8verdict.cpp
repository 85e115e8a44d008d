// The UTF-8 verdict on arbitrary inputs, split into ranges judged apart and
// merged, against the byte-at-a-time reference. The first byte of the fuzz
// data gives the number of splits, the next pairs their sizes, and the input
// follows.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "engine/reference.h"
#include "engine/utf8verdict.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t splitCount = data[0] & 15;
  if (size < 1 + 2 * splitCount) return 0;
  std::vector<size_t> rangeSizes;
  for (size_t i = 0; i < splitCount; ++i)
    rangeSizes.push_back(static_cast<size_t>(data[1 + 2 * i] | data[2 + 2 * i] << 8));
  std::span<const uint8_t> input(data + 1 + 2 * splitCount, size - 1 - 2 * splitCount);

  engine::Utf8RangeState whole, plain, merged, piecewise;
  engine::JudgeBytes(whole, input);
  for (uint8_t b : input) engine::JudgeByte(plain, b);
  size_t at = 0;
  for (size_t i = 0; i <= splitCount; ++i) {
    size_t len = i < splitCount ? std::min(rangeSizes[i], input.size() - at) : input.size() - at;
    engine::Utf8RangeState range;
    engine::JudgeBytes(range, input.subspan(at, len));
    merged = engine::MergeVerdicts(merged, range);
    engine::JudgeBytes(piecewise, input.subspan(at, len));
    at += len;
  }
  std::array<int64_t, 256> counts{};
  for (uint8_t b : input) counts[b]++;
  if (whole != plain || merged != whole || piecewise != whole ||
      engine::FinishVerdict(merged, counts) != engine::JudgeReference(input)) {
    std::abort();
  }
  return 0;
}
