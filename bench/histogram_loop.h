// The bare histogram loop the benchmarks measure the census against: a byte
// count with no other work, the ceiling for counting on one core.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace bench {

// Four interleaved tables, so that runs of one byte value do not wait on a
// single counter; a byte's count is the sum over the four.
using FourTables = std::array<std::array<uint64_t, 256>, 4>;

// Adds the n bytes at p to the tables.
inline void AddToHistogram(FourTables& t, const uint8_t* p, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    t[0][w & 0xff]++;
    t[1][(w >> 8) & 0xff]++;
    t[2][(w >> 16) & 0xff]++;
    t[3][(w >> 24) & 0xff]++;
    t[0][(w >> 32) & 0xff]++;
    t[1][(w >> 40) & 0xff]++;
    t[2][(w >> 48) & 0xff]++;
    t[3][w >> 56]++;
  }
  for (; i < n; ++i) t[i % 4][p[i]]++;
}

}  // namespace bench
