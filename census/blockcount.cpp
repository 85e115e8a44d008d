#include "census/blockcount.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define QUILVEN_X86_64 1
#endif

namespace census {
namespace {

// ---------------------------------------------------------------------------
// Byte counts.
//
// A single table falls to a fraction of its speed on a run of one byte value:
// each increment waits for the store of the one before. Eight sub-tables, fed
// one byte lane each from 64-bit loads, keep eight independent chains.

constexpr size_t SubTables = 8;
// A 32-bit sub-table counter stays exact for this many bytes per pass.
constexpr size_t SubTableSpan = size_t{1} << 30;

using SubTableSet = std::array<std::array<uint32_t, 256>, SubTables>;
using CountSet = std::array<int64_t, 256>;

inline void CountWord(uint64_t w, SubTableSet& t) {
  t[0][w & 0xff]++;
  t[1][(w >> 8) & 0xff]++;
  t[2][(w >> 16) & 0xff]++;
  t[3][(w >> 24) & 0xff]++;
  t[4][(w >> 32) & 0xff]++;
  t[5][(w >> 40) & 0xff]++;
  t[6][(w >> 48) & 0xff]++;
  t[7][w >> 56]++;
}

void CountBytesInto(const uint8_t* p, size_t n, SubTableSet& t) {
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    uint64_t a, b;
    std::memcpy(&a, p + i, 8);
    std::memcpy(&b, p + i + 8, 8);
    CountWord(a, t);
    CountWord(b, t);
  }
  for (; i < n; ++i) t[i % SubTables][p[i]]++;
}

void AddSubTables(const SubTableSet& t, CountSet& counts) {
  for (size_t v = 0; v < 256; ++v) {
    uint64_t sum = 0;
    for (size_t k = 0; k < SubTables; ++k) sum += t[k][v];
    counts[v] += static_cast<int64_t>(sum);
  }
}

CountSet CountBytes(const uint8_t* p, size_t n) {
  CountSet counts{};
  for (size_t done = 0; done < n;) {
    size_t len = std::min(SubTableSpan, n - done);
    SubTableSet t{};
    CountBytesInto(p + done, len, t);
    AddSubTables(t, counts);
    done += len;
  }
  return counts;
}

// ---------------------------------------------------------------------------
// Byte masks: bit j of masks[k] tells whether byte 64k + j equals the value.
// A compare of 16 or 32 bytes at a time and a walk of the set bits costs a
// couple of nanoseconds a line, where memchr costs its call for every line.

void FindBytePortable(const uint8_t* p, size_t n, uint8_t value, uint64_t* masks) {
  for (size_t k = 0; k * 64 < n; ++k) {
    size_t len = std::min<size_t>(64, n - k * 64);
    const uint8_t* q = p + k * 64;
    uint64_t m = 0;
    for (size_t j = 0; j < len; ++j) m |= static_cast<uint64_t>(q[j] == value) << j;
    masks[k] = m;
  }
}

#if QUILVEN_X86_64
inline uint64_t EqualMask16(const uint8_t* q, __m128i v) {
  __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, v)));
}

// SSE2 is there on every x86-64.
void FindByteSse2(const uint8_t* p, size_t n, uint8_t value, uint64_t* masks) {
  const __m128i v = _mm_set1_epi8(static_cast<char>(value));
  size_t k = 0;
  for (; (k + 1) * 64 <= n; ++k) {
    const uint8_t* q = p + k * 64;
    masks[k] = EqualMask16(q, v) | EqualMask16(q + 16, v) << 16 | EqualMask16(q + 32, v) << 32 |
               EqualMask16(q + 48, v) << 48;
  }
  FindBytePortable(p + k * 64, n - k * 64, value, masks + k);
}

__attribute__((target("avx2"))) void FindByteAvx2(const uint8_t* p, size_t n, uint8_t value,
                                                  uint64_t* masks) {
  const __m256i v = _mm256_set1_epi8(static_cast<char>(value));
  size_t k = 0;
  for (; (k + 1) * 64 <= n; ++k) {
    const uint8_t* q = p + k * 64;
    __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
    __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 32));
    uint64_t mlo = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, v)));
    uint64_t mhi = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, v)));
    masks[k] = mlo | mhi << 32;
  }
  FindBytePortable(p + k * 64, n - k * 64, value, masks + k);
}
#endif

void FindByte(const uint8_t* p, size_t n, uint8_t value, uint64_t* masks) {
#if QUILVEN_X86_64
  // The processor is asked every time: the answer is one cached load.
  if (__builtin_cpu_supports("avx2")) {
    FindByteAvx2(p, n, value, masks);
  } else {
    FindByteSse2(p, n, value, masks);
  }
#else
  FindBytePortable(p, n, value, masks);
#endif
}

// ---------------------------------------------------------------------------
// Lines and CR-LF pairs.

// Below this many bytes a line on average, the mask walk beats memchr.
constexpr size_t LongLine = 256;
// Bytes whose masks are made at one go (the mask store stays on the stack).
constexpr size_t MaskSpan = 8192;

struct LineWalk {
  const uint8_t* Bytes;
  bool PendingCr;      // the byte before Bytes[0] was a CR
  int64_t LineStart;   // where the current line began; negative when in an earlier block
  int64_t MinLength;
  int64_t MaxLength;
  int64_t CrLfCount;
};

template <bool CheckCr>
inline void CloseLine(LineWalk& w, int64_t pos) {
  int64_t length = pos - w.LineStart;
  w.MinLength = std::min(w.MinLength, length);
  w.MaxLength = std::max(w.MaxLength, length);
  if constexpr (CheckCr) {
    bool afterCr = pos > 0 ? w.Bytes[pos - 1] == CR : w.PendingCr;
    w.CrLfCount += afterCr;
  }
  w.LineStart = pos + 1;
}

template <bool CheckCr>
void WalkLongLines(LineWalk& w, size_t n) {
  const uint8_t* end = w.Bytes + n;
  for (const uint8_t* q = w.Bytes; q < end; ++q) {
    q = static_cast<const uint8_t*>(std::memchr(q, LF, static_cast<size_t>(end - q)));
    if (q == nullptr) break;
    CloseLine<CheckCr>(w, q - w.Bytes);
  }
}

template <bool CheckCr>
void WalkMaskedLines(LineWalk& w, int64_t base, const uint64_t* masks, size_t count) {
  for (size_t k = 0; k < count; ++k, base += 64) {
    uint64_t m = masks[k];
    if (m == ~uint64_t{0}) {
      // 64 LF in a row: one line closes, then 63 empty lines, none after a CR.
      CloseLine<CheckCr>(w, base);
      w.MinLength = std::min<int64_t>(w.MinLength, 0);
      w.LineStart = base + 64;
      continue;
    }
    while (m != 0) {
      CloseLine<CheckCr>(w, base + __builtin_ctzll(m));
      m &= m - 1;
    }
  }
}

template <bool CheckCr>
void WalkShortLines(LineWalk& w, size_t n) {
  uint64_t masks[MaskSpan / 64];
  for (size_t done = 0; done < n; done += MaskSpan) {
    size_t len = std::min(MaskSpan, n - done);
    FindByte(w.Bytes + done, len, LF, masks);
    WalkMaskedLines<CheckCr>(w, static_cast<int64_t>(done), masks, (len + 63) / 64);
  }
}

template <bool CheckCr>
void WalkLines(LineWalk& w, size_t n, int64_t lfCount) {
  if (n / static_cast<size_t>(lfCount) >= LongLine) {
    WalkLongLines<CheckCr>(w, n);
  } else {
    WalkShortLines<CheckCr>(w, n);
  }
}

// ---------------------------------------------------------------------------
// ESC combinations. An ESC takes the byte after it as its follower, and a
// second ESC is taken with the first: a run of k ESC gives k div 2
// combinations ESC ESC, and when k is odd the last ESC takes the next byte.

// Below this many bytes per ESC on average, a plain scan beats memchr.
constexpr size_t SparseEsc = 32;

const uint8_t* NextEsc(const uint8_t* q, const uint8_t* end, bool dense) {
  if (dense) {
    while (q < end && *q != ESC) ++q;
    return q;
  }
  const void* found = std::memchr(q, ESC, static_cast<size_t>(end - q));
  return found != nullptr ? static_cast<const uint8_t*>(found) : end;
}

// Counts the combinations of the ESC runs in [from, end); returns whether the
// last ESC still waits for its follower in the next block.
bool WalkEscRuns(const uint8_t* from, const uint8_t* end, bool dense, CountSet& followers) {
  const uint8_t* q = from;
  while (q < end) {
    q = NextEsc(q, end, dense);
    if (q == end) break;
    const uint8_t* runEnd = q + 1;
    while (runEnd < end && *runEnd == ESC) ++runEnd;
    auto run = runEnd - q;
    followers[ESC] += run / 2;
    if (run % 2 == 1) {
      if (runEnd == end) return true;
      followers[*runEnd]++;
    }
    q = runEnd;
  }
  return false;
}

}  // namespace

void CountBlock(std::span<const uint8_t> block, bool stopAtSub, CarryState& carry,
                CensusCounterSet& counters) {
  if (carry.Stopped || block.empty()) return;
  const uint8_t* p = block.data();
  size_t n = block.size();
  bool stops = false;
  if (stopAtSub) {
    if (const void* sub = std::memchr(p, SUB, n)) {
      n = static_cast<size_t>(static_cast<const uint8_t*>(sub) - p) + 1;
      stops = true;
    }
  }

  CountSet counts = CountBytes(p, n);
  for (size_t v = 0; v < 256; ++v) counters.CharCount[v] += counts[v];

  size_t escFrom = 0;
  if (carry.PendingEsc) {
    counters.EscFollowerCount[p[0]]++;
    if (p[0] == ESC) escFrom = 1;  // the second ESC of a pair
  }
  bool pendingEsc = false;
  int64_t escCount = counts[ESC] - static_cast<int64_t>(escFrom);
  if (escCount > 0) {
    bool dense = n / static_cast<size_t>(escCount) < SparseEsc;
    pendingEsc = WalkEscRuns(p + escFrom, p + n, dense, counters.EscFollowerCount);
  }

  if (counts[LF] == 0) {
    carry.LineLength += static_cast<int64_t>(n);
  } else {
    LineWalk w{p, carry.PendingCr, -carry.LineLength, counters.MinLineLength,
               counters.MaxLineLength, 0};
    if (counts[CR] > 0 || carry.PendingCr) {
      WalkLines<true>(w, n, counts[LF]);
    } else {
      WalkLines<false>(w, n, counts[LF]);
    }
    counters.MinLineLength = w.MinLength;
    counters.MaxLineLength = w.MaxLength;
    counters.CrLfCount += w.CrLfCount;
    carry.LineLength = static_cast<int64_t>(n) - w.LineStart;
  }

  carry.PendingCr = !stops && p[n - 1] == CR;
  carry.PendingEsc = !stops && pendingEsc;
  carry.Stopped = stops;
}

// A plain byte loop over the block; the meaning that the fast version keeps.
void CountBlockPlain(std::span<const uint8_t> block, bool stopAtSub, CarryState& carry,
                     CensusCounterSet& counters) {
  size_t i = 0;
  if (carry.Stopped) return;
  if (!block.empty()) {
    if (carry.PendingCr && block[0] == LF) counters.CrLfCount++;
    if (carry.PendingEsc) {
      counters.EscFollowerCount[block[0]]++;
      if (block[0] == ESC) {  // the second ESC of a pair is taken with the first
        counters.CharCount[ESC]++;
        carry.LineLength++;
        i = 1;
      }
    }
    carry.PendingCr = carry.PendingEsc = false;
  }
  for (; i < block.size(); ++i) {
    uint8_t c = block[i];
    counters.CharCount[c]++;
    switch (c) {
      case CR:
        if (i + 1 < block.size()) {
          if (block[i + 1] == LF) counters.CrLfCount++;
        } else {
          carry.PendingCr = true;
        }
        carry.LineLength++;
        break;
      case LF:
        if (carry.LineLength < counters.MinLineLength) counters.MinLineLength = carry.LineLength;
        if (carry.LineLength > counters.MaxLineLength) counters.MaxLineLength = carry.LineLength;
        carry.LineLength = 0;
        break;
      case ESC:
        carry.LineLength++;
        if (i + 1 < block.size()) {
          uint8_t n = block[i + 1];
          counters.EscFollowerCount[n]++;
          if (n == ESC) {
            counters.CharCount[ESC]++;
            carry.LineLength++;
            ++i;
          }
        } else {
          carry.PendingEsc = true;
        }
        break;
      case SUB:
        carry.LineLength++;
        if (stopAtSub) {
          carry.Stopped = true;
          return;
        }
        break;
      default:
        carry.LineLength++;
        break;
    }
  }
}

void FinishCount(CarryState& carry, CensusCounterSet&) {
  carry.PendingCr = carry.PendingEsc = false;
}

}  // namespace census
