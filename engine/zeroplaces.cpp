/*
 * Counts the zero bytes of a range by their offset modulo 4, and by the same place how often the
 * byte beside such a zero is a control, wide or surrogate byte, or its follower another zero.
 * CountZeroPlaces takes the range piece by piece, in order; Length and Last carry the seam from
 * one piece to the next. Within a piece, CountInside leaves the first byte and the tail to a
 * scalar loop and the middle to a vector pass chosen by build and processor. AppendZeroPlaces
 * joins two ranges counted apart, turning the second's places by the first's length.
 */
#include "engine/zeroplaces.h"

#include <cstring>

#if defined(__x86_64__) && !defined(QUILVEN_PORTABLE_SCAN)
#include <immintrin.h>

#include "engine/processor.h"
// The three levels nest: QUILVEN_SSE2_ONLY drops both wider passes, and the AVX-512 pass is built
// only together with the AVX2 one.
#define QUILVEN_ZERO_SSE2 1
#if !defined(QUILVEN_SSE2_ONLY)
#define QUILVEN_ZERO_AVX2 1
#if !defined(QUILVEN_NO_AVX512)
#define QUILVEN_ZERO_AVX512 1
#endif
#endif
#endif

namespace engine {
namespace {

// The classes of neighbour a piece may hold: one it does not hold is not
// looked for.
struct NeighbourClasses {
  // The flags only spare work in the AVX2 and AVX-512 passes; the scalar and SSE2 counts ignore
  // them. So false must mean that the class is truly absent from the piece, or the counts would
  // differ from one processor to another.
  bool Controls = true, Surrogates = true;
};

// The byte after a zero at offset `at`.
inline void CountAfter(ZeroPlaces& z, int64_t at, uint8_t next) {
  size_t k = static_cast<size_t>(at & 3);
  // The comparison adds 0 or 1, so no branch is needed here.
  z.ZeroAfter[k] += next == 0;
  z.ControlAfter[k] += IsZeroNeighbourControl(next);
  z.WideAfter[k] += IsZeroNeighbourWide(next);
  z.SurrogateAfter[k] += IsZeroNeighbourSurrogate(next);
}

// The byte before a zero at offset `at`.
inline void CountBefore(ZeroPlaces& z, int64_t at, uint8_t before) {
  size_t k = static_cast<size_t>(at & 3);
  // No count of zeros before a zero is kept: a pair of zeros is recorded once, as ZeroAfter at the
  // place of its first byte.
  z.ControlBefore[k] += IsZeroNeighbourControl(before);
  z.WideBefore[k] += IsZeroNeighbourWide(before);
  z.SurrogateBefore[k] += IsZeroNeighbourSurrogate(before);
}

inline void CountZero(ZeroPlaces& z, int64_t at) {
  z.Zeros[static_cast<size_t>(at & 3)]++;
  // This gives the lowest offset only because zeros are visited in rising order, so callers must
  // keep that order.
  if (z.FirstZero < 0) z.FirstZero = at;
}

// The zeros of bytes [from, to) of p, which begin at offset `start` of the
// range; a byte before p is z.Last where start > 0, and the last byte's
// follower is not yet known.
void CountEachZero(ZeroPlaces& z, const uint8_t* p, size_t n, size_t from, size_t to,
                   int64_t start) {
  // n is the size of all of p and to only the end of the zeros wanted, so a zero at to - 1 still
  // finds its follower when to < n.
  size_t i = from;
  while (i < to) {
    // Whole words without a zero byte are passed over.
    if (i + 8 <= to) {
      uint64_t w;
      std::memcpy(&w, p + i, 8);
      // A byte 00 minus 01 gives FF and its complement is FF, so its top bit stays; 01 gives 00
      // and 80 gives 7F, which leave none. A borrow may also mark a byte above a real zero, so the
      // result tells only whether the word holds a zero, not where.
      if (((w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull) == 0) {
        i += 8;
        continue;
      }
    }
    // A word with a zero is walked byte by byte and the word test then resumes behind it; the last
    // bytes, fewer than eight, take the same path.
    size_t end = i + 8 <= to ? i + 8 : to;
    for (; i < end; ++i) {
      if (p[i] != 0) continue;
      int64_t at = start + static_cast<int64_t>(i);
      CountZero(z, at);
      // A zero at offset 0 has no byte before it in this range; AppendZeroPlaces counts that
      // neighbour if the range is joined to an earlier one. At i == 0 this reads z.Last, which
      // must therefore still be the last byte of the piece before.
      if (at > 0) CountBefore(z, at, i > 0 ? p[i - 1] : z.Last);
      // A zero that ends p is left without a follower here; the next CountZeroPlaces or
      // AppendZeroPlaces supplies it.
      if (i + 1 < n) CountAfter(z, at, p[i + 1]);
    }
  }
}

#if QUILVEN_ZERO_SSE2
// The bytes of a 64-byte window that are zero, controls, wide or
// surrogates, a bit each.
struct ClassMasks {
  // Bit j stands for byte j of the window. The classes overlap: D8 is both wide and surrogate, 15
  // both control and wide.
  uint64_t Zero = 0, Control = 0, Wide = 0, Surrogate = 0;
};

// Widened to 64 bits because ClassesOf shifts the 16 bits up by as much as 48.
inline uint64_t Bits(__m128i m) { return static_cast<uint32_t>(_mm_movemask_epi8(m)); }

// Reads 64 bytes from q, at any alignment, as four vectors of 16.
ClassMasks ClassesOf(const uint8_t* q) {
  const __m128i zero = _mm_setzero_si128();
  ClassMasks m;
  for (int i = 0; i < 4; ++i) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16 * i));
    // Controls: 01..07, 0E..19, 1C..1F and 7F.
    __m128i below20 = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v);
    // SSE2 has no unsigned byte comparison for order, so min(v, k) == v stands for v <= k.
    // Subtracting 08 first wraps smaller bytes to the top: 07 becomes FF and fails, 08..0D become
    // 0..5 and pass, 0E becomes 6 and fails. With 00, 1A and 1B these are the bytes below 20 that
    // are not controls.
    __m128i text = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, zero),
                     _mm_cmpeq_epi8(_mm_min_epu8(_mm_sub_epi8(v, _mm_set1_epi8(0x08)),
                                                 _mm_set1_epi8(0x05)),
                                    _mm_sub_epi8(v, _mm_set1_epi8(0x08)))),
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(0x1A)), _mm_cmpeq_epi8(v, _mm_set1_epi8(0x1B))));
    // andnot inverts its first operand, so this keeps the bytes below 20 that are not in text. 7F
    // lies outside that range and is added apart.
    __m128i control = _mm_or_si128(_mm_andnot_si128(text, below20),
                                   _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F)));
    // The test for v <= 10 inverted, which leaves 11..FF.
    __m128i wide = _mm_xor_si128(_mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x10)), v),
                                 _mm_set1_epi8(-1));
    // The mask F8 drops the low three bits, so D8..DF all become D8, while D7 gives D0 and E0
    // stays E0.
    __m128i surrogate = _mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xF8))),
                                       _mm_set1_epi8(static_cast<char>(0xD8)));
    m.Zero |= Bits(_mm_cmpeq_epi8(v, zero)) << (16 * i);
    m.Control |= Bits(control) << (16 * i);
    m.Wide |= Bits(wide) << (16 * i);
    m.Surrogate |= Bits(surrogate) << (16 * i);
  }
  return m;
}

// Bit 0 of each mask: the class of one byte.
ClassMasks ClassOf(uint8_t b) {
  // The values stand in the order of ClassMasks' fields: zero, control, wide, surrogate.
  return {b == 0, IsZeroNeighbourControl(b), IsZeroNeighbourWide(b), IsZeroNeighbourSurrogate(b)};
}

// The bits of each place modulo 4 added up; bit j stands for offset at + j.
// The population count instruction is there with AVX2; the plain stand-in
// elsewhere.
template <bool HasPopcnt>
inline int64_t Ones(uint64_t x) {
  if constexpr (HasPopcnt) {
    return static_cast<int64_t>(__builtin_popcountll(x));
  } else {
    // Bits are summed in pairs, then in nibbles, then in bytes, and the multiplication gathers the
    // byte sums in the top byte, where the largest total, 64, fits. For F0 the steps give A0, 40
    // and 04: four bits.
    x = x - ((x >> 1) & 0x5555555555555555ull);
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0full;
    return static_cast<int64_t>((x * 0x0101010101010101ull) >> 56);
  }
}

template <bool HasPopcnt>
inline void AddByPlace(std::array<int64_t, 4>& to, uint64_t bits, int64_t at) {
  if (bits == 0) return;
  for (size_t k = 0; k < 4; ++k) {
    // Bit j belongs to place k when at + j and k agree modulo 4, so the first such bit is (k - at)
    // & 3. With at = 5 and k = 0 that is bit 3, offset 8. The mask 0x1111... then takes every
    // fourth bit from there.
    unsigned shift = static_cast<unsigned>((static_cast<int64_t>(k) - at) & 3);
    to[k] += Ones<HasPopcnt>(bits & (0x1111111111111111ull << shift));
  }
}

// Windows of 64 bytes that have a byte before and after them in p, taken
// with vector compares where zeros are many (text in UTF-16 or UTF-32); the
// bytes beside each zero are the window's own masks moved by one.
// Returns where the scalar count takes over.
template <bool HasPopcnt>
inline size_t CountDenseZerosWith(ZeroPlaces& z, const uint8_t* p, size_t n, int64_t start) {
  // Starting at 1 gives the first window a byte before it; i + 65 <= n gives each window one after
  // it. With n = 66 one window is taken and 65 is returned, leaving the last byte to the scalar
  // count.
  size_t i = 1;
  for (; i + 65 <= n; i += 64) {
    ClassMasks here = ClassesOf(p + i);
    // Only neighbours of zeros count, so a window without zeros adds nothing. Past this line
    // here.Zero is not 0, which __builtin_ctzll below needs, as its result for 0 is undefined.
    if (here.Zero == 0) continue;
    ClassMasks first = ClassOf(p[i - 1]), next = ClassOf(p[i + 64]);
    // Moved up by one, bit j describes the byte before byte j, and bit 0 is filled from p[i - 1].
    // The After masks move down by one instead, with bit 63 filled from p[i + 64]. Without these
    // two bytes a pair across a window's edge would be lost.
    uint64_t control = here.Control << 1 | first.Control, wide = here.Wide << 1 | first.Wide;
    uint64_t surrogate = here.Surrogate << 1 | first.Surrogate;
    uint64_t zeroAfter = here.Zero >> 1 | next.Zero << 63;
    uint64_t controlAfter = here.Control >> 1 | next.Control << 63;
    uint64_t wideAfter = here.Wide >> 1 | next.Wide << 63;
    uint64_t surrogateAfter = here.Surrogate >> 1 | next.Surrogate << 63;
    int64_t at = start + static_cast<int64_t>(i);
    if (z.FirstZero < 0) z.FirstZero = at + __builtin_ctzll(here.Zero);
    AddByPlace<HasPopcnt>(z.Zeros, here.Zero, at);
    AddByPlace<HasPopcnt>(z.ZeroAfter, here.Zero & zeroAfter, at);
    AddByPlace<HasPopcnt>(z.ControlBefore, here.Zero & control, at);
    AddByPlace<HasPopcnt>(z.ControlAfter, here.Zero & controlAfter, at);
    AddByPlace<HasPopcnt>(z.WideBefore, here.Zero & wide, at);
    AddByPlace<HasPopcnt>(z.WideAfter, here.Zero & wideAfter, at);
    AddByPlace<HasPopcnt>(z.SurrogateBefore, here.Zero & surrogate, at);
    AddByPlace<HasPopcnt>(z.SurrogateAfter, here.Zero & surrogateAfter, at);
  }
  return i;
}

#ifndef QUILVEN_ZERO_AVX2
// In a build without the AVX2 pass, the SSE2 count can still use the population count instruction:
// the target attribute allows it in this function. The result equals that of
// CountDenseZerosWith<false>.
__attribute__((target("popcnt"))) size_t CountDenseZerosPopcnt(ZeroPlaces& z, const uint8_t* p,
                                                               size_t n, int64_t start) {
  return CountDenseZerosWith<true>(z, p, n, start);
}
#endif

#if QUILVEN_ZERO_AVX2
// The wide vector passes count in bytes, one counter a lane: a lane's place
// modulo 4 stays the same from one vector to the next, so the counts by
// place are read out of the lanes only before a lane could overflow, and at
// the end. The controls and surrogates beside zeros are looked for only
// where the census saw such a byte in the piece.
// A lane counts at most once a vector.
constexpr int VectorsPerReadOut = 255;

// The bytes low .. low + count - 1.
__attribute__((target("avx2"))) inline __m256i WithinAvx2(__m256i x, int low, int count) {
  // The subtraction wraps bytes below low to large values, so one unsigned comparison checks both
  // ends. For low 08 and count 6, 0D gives 5 and is in, 0E gives 6 and 07 gives FF, both out.
  __m256i d = _mm256_sub_epi8(x, _mm256_set1_epi8(static_cast<char>(low)));
  return _mm256_cmpeq_epi8(_mm256_min_epu8(d, _mm256_set1_epi8(static_cast<char>(count - 1))), d);
}

__attribute__((target("avx2"))) inline __m256i ControlsAvx2(__m256i x) {
  // 01..07, 0E..19, 1C..1F and 7F.
  __m256i text = _mm256_or_si256(_mm256_or_si256(WithinAvx2(x, 0x08, 6), WithinAvx2(x, 0x1A, 2)),
                                 _mm256_cmpeq_epi8(x, _mm256_setzero_si256()));
  // The range 00..1F includes the zero byte, which is why text holds 00 as well: a zero is not a
  // control.
  return _mm256_or_si256(_mm256_andnot_si256(text, WithinAvx2(x, 0x00, 0x20)),
                         _mm256_cmpeq_epi8(x, _mm256_set1_epi8(0x7F)));
}

__attribute__((target("avx2"))) inline __m256i SurrogatesAvx2(__m256i x) {
  return _mm256_cmpeq_epi8(_mm256_and_si256(x, _mm256_set1_epi8(static_cast<char>(0xF8))),
                           _mm256_set1_epi8(static_cast<char>(0xD8)));
}

// Bytes 11..FF.
__attribute__((target("avx2"))) inline __m256i WideAvx2(__m256i x) {
  return _mm256_xor_si256(_mm256_cmpeq_epi8(_mm256_min_epu8(x, _mm256_set1_epi8(0x10)), x),
                          _mm256_set1_epi8(-1));
}

// The lanes' counts, lane j at offset `at` + j, added to their places.
__attribute__((target("avx2"))) void ReadOutAvx2(std::array<int64_t, 4>& to, __m256i lanes,
                                                 int64_t at) {
  // Round r keeps byte r of each 32-bit group, the lanes j with j & 3 == r. The sum of absolute
  // differences against zero adds them up into four 64-bit sums, too wide to overflow here, which
  // are then folded into one.
  for (unsigned r = 0; r < 4; ++r) {
    __m256i place = _mm256_and_si256(lanes, _mm256_set1_epi32(static_cast<int>(0xFFu << (8 * r))));
    __m256i sums = _mm256_sad_epu8(place, _mm256_setzero_si256());
    __m128i half = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    // Lane r lies at offset at + r, so with at = 1 the lanes of round 3 go to place 0.
    to[static_cast<size_t>((at + r) & 3)] += _mm_cvtsi128_si64(half) + _mm_extract_epi64(half, 1);
  }
}

// Vectors of 32 bytes from p[1], each with the byte before and after it in
// p, the bytes beside each zero loaded one place to each side. Returns where
// the scalar count takes over.
template <NeighbourClasses Look>
__attribute__((target("avx2"))) size_t CountDenseZerosAvx2(ZeroPlaces& z, const uint8_t* p,
                                                            size_t n, int64_t start) {
  const __m256i zero = _mm256_setzero_si256();
  size_t i = 1;
  // The offset of lane 0 in the first vector. It is not moved on with i, because steps of 32 leave
  // every lane's place modulo 4 unchanged.
  int64_t at = start + 1;
  // Already true when an earlier piece, or the scalar count of p[0], has found a zero; FirstZero
  // must then stay.
  bool seen = z.FirstZero >= 0;
  // The load at p + i + 1 reads up to p[i + 32], so 33 bytes must remain from i.
  while (i + 33 <= n) {
    // The byte counters start afresh for each block of at most 255 vectors; a 256th count in one
    // lane would wrap it to 0.
    __m256i zeros = zero, zeroAfter = zero, wideBefore = zero, wideAfter = zero;
    __m256i controlBefore = zero, controlAfter = zero, surrogateBefore = zero,
            surrogateAfter = zero;
    for (int v = 0; v < VectorsPerReadOut && i + 33 <= n; ++v, i += 32) {
      __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
      __m256i isZero = _mm256_cmpeq_epi8(here, zero);
      if (_mm256_testz_si256(isZero, isZero)) continue;
      if (!seen) {
        seen = true;
        z.FirstZero = start + static_cast<int64_t>(i) +
                      __builtin_ctz(static_cast<uint32_t>(_mm256_movemask_epi8(isZero)));
      }
      __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i - 1));
      __m256i after = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 1));
      // A lane's mask is -1: subtracting it counts one.
      zeros = _mm256_sub_epi8(zeros, isZero);
      // The AND with isZero keeps the neighbour's class only in lanes where the middle byte is
      // zero; the other lanes subtract 0.
      zeroAfter = _mm256_sub_epi8(zeroAfter, _mm256_and_si256(isZero, _mm256_cmpeq_epi8(after, zero)));
      wideBefore = _mm256_sub_epi8(wideBefore, _mm256_and_si256(isZero, WideAvx2(before)));
      wideAfter = _mm256_sub_epi8(wideAfter, _mm256_and_si256(isZero, WideAvx2(after)));
      if constexpr (Look.Controls) {
        controlBefore = _mm256_sub_epi8(controlBefore, _mm256_and_si256(isZero, ControlsAvx2(before)));
        controlAfter = _mm256_sub_epi8(controlAfter, _mm256_and_si256(isZero, ControlsAvx2(after)));
      }
      if constexpr (Look.Surrogates) {
        surrogateBefore =
            _mm256_sub_epi8(surrogateBefore, _mm256_and_si256(isZero, SurrogatesAvx2(before)));
        surrogateAfter =
            _mm256_sub_epi8(surrogateAfter, _mm256_and_si256(isZero, SurrogatesAvx2(after)));
      }
    }
    // The lanes must be added to z before the next block clears them, and this also serves the
    // last, shorter block.
    ReadOutAvx2(z.Zeros, zeros, at);
    ReadOutAvx2(z.ZeroAfter, zeroAfter, at);
    ReadOutAvx2(z.WideBefore, wideBefore, at);
    ReadOutAvx2(z.WideAfter, wideAfter, at);
    if constexpr (Look.Controls) {
      ReadOutAvx2(z.ControlBefore, controlBefore, at);
      ReadOutAvx2(z.ControlAfter, controlAfter, at);
    }
    if constexpr (Look.Surrogates) {
      ReadOutAvx2(z.SurrogateBefore, surrogateBefore, at);
      ReadOutAvx2(z.SurrogateAfter, surrogateAfter, at);
    }
  }
  return i;
}
#endif

#if QUILVEN_ZERO_AVX512
// Those of the lanes `among` whose bytes are low .. low + count - 1.
__attribute__((target("avx512f,avx512bw"))) inline __mmask64 WithinAvx512(__mmask64 among,
                                                                          __m512i x, int low,
                                                                          int count) {
  // Lanes outside among come out as 0, so a caller passing the mask of zeros gets only the
  // neighbours of zeros.
  return _mm512_mask_cmplt_epu8_mask(among,
                                     _mm512_sub_epi8(x, _mm512_set1_epi8(static_cast<char>(low))),
                                     _mm512_set1_epi8(static_cast<char>(count)));
}

__attribute__((target("avx512f,avx512bw"))) inline __mmask64 ControlsAvx512(__mmask64 among,
                                                                            __m512i x) {
  // Takes 01..1F, so 00 is left out from the start and text, unlike in ControlsAvx2, need not name
  // it.
  __mmask64 low = WithinAvx512(among, x, 0x01, 0x1F);
  __mmask64 text = WithinAvx512(low, x, 0x08, 6) | WithinAvx512(low, x, 0x1A, 2);
  return (low & ~text) | _mm512_mask_cmpeq_epi8_mask(among, x, _mm512_set1_epi8(0x7F));
}

__attribute__((target("avx512f,avx512bw"))) inline __mmask64 SurrogatesAvx512(__mmask64 among,
                                                                              __m512i x) {
  return _mm512_mask_cmpeq_epi8_mask(among, _mm512_and_si512(x, _mm512_set1_epi8(static_cast<char>(0xF8))),
                                     _mm512_set1_epi8(static_cast<char>(0xD8)));
}

__attribute__((target("avx512f,avx512bw"))) void ReadOutAvx512(std::array<int64_t, 4>& to,
                                                               __m512i lanes, int64_t at) {
  // The same split by byte of each 32-bit group as in ReadOutAvx2, with eight partial sums stored
  // and added one by one.
  for (unsigned r = 0; r < 4; ++r) {
    __m512i place = _mm512_and_si512(lanes, _mm512_set1_epi32(static_cast<int>(0xFFu << (8 * r))));
    __m512i sums = _mm512_sad_epu8(place, _mm512_setzero_si512());
    alignas(64) std::array<int64_t, 8> part;
    _mm512_store_si512(part.data(), sums);
    for (int64_t count : part) to[static_cast<size_t>((at + r) & 3)] += count;
  }
}

// As CountDenseZerosAvx2, 64 bytes a vector, the classes as masks.
template <NeighbourClasses Look>
__attribute__((target("avx512f,avx512bw"))) size_t CountDenseZerosAvx512(ZeroPlaces& z,
                                                                         const uint8_t* p,
                                                                         size_t n, int64_t start) {
  const __m512i zero = _mm512_setzero_si512(), one = _mm512_set1_epi8(1);
  const __m512i sixteen = _mm512_set1_epi8(0x10);
  size_t i = 1;
  int64_t at = start + 1;
  bool seen = z.FirstZero >= 0;
  // The load at p + i + 1 reads up to p[i + 64], so 65 bytes must remain from i.
  while (i + 65 <= n) {
    __m512i zeros = zero, zeroAfter = zero, wideBefore = zero, wideAfter = zero;
    __m512i controlBefore = zero, controlAfter = zero, surrogateBefore = zero,
            surrogateAfter = zero;
    for (int v = 0; v < VectorsPerReadOut && i + 65 <= n; ++v, i += 64) {
      __m512i here = _mm512_loadu_si512(p + i);
      __mmask64 isZero = _mm512_cmpeq_epi8_mask(here, zero);
      if (isZero == 0) continue;
      if (!seen) {
        seen = true;
        z.FirstZero = start + static_cast<int64_t>(i) + __builtin_ctzll(isZero);
      }
      __m512i before = _mm512_loadu_si512(p + i - 1);
      __m512i after = _mm512_loadu_si512(p + i + 1);
      // Lanes outside the mask keep their old count, so one is added only where the byte is zero.
      zeros = _mm512_mask_add_epi8(zeros, isZero, zeros, one);
      zeroAfter = _mm512_mask_add_epi8(zeroAfter, _mm512_mask_cmpeq_epi8_mask(isZero, after, zero),
                                       zeroAfter, one);
      wideBefore = _mm512_mask_add_epi8(
          wideBefore, _mm512_mask_cmpgt_epu8_mask(isZero, before, sixteen), wideBefore, one);
      wideAfter = _mm512_mask_add_epi8(
          wideAfter, _mm512_mask_cmpgt_epu8_mask(isZero, after, sixteen), wideAfter, one);
      if constexpr (Look.Controls) {
        controlBefore = _mm512_mask_add_epi8(controlBefore, ControlsAvx512(isZero, before),
                                             controlBefore, one);
        controlAfter = _mm512_mask_add_epi8(controlAfter, ControlsAvx512(isZero, after),
                                            controlAfter, one);
      }
      if constexpr (Look.Surrogates) {
        surrogateBefore = _mm512_mask_add_epi8(surrogateBefore, SurrogatesAvx512(isZero, before),
                                               surrogateBefore, one);
        surrogateAfter = _mm512_mask_add_epi8(surrogateAfter, SurrogatesAvx512(isZero, after),
                                              surrogateAfter, one);
      }
    }
    ReadOutAvx512(z.Zeros, zeros, at);
    ReadOutAvx512(z.ZeroAfter, zeroAfter, at);
    ReadOutAvx512(z.WideBefore, wideBefore, at);
    ReadOutAvx512(z.WideAfter, wideAfter, at);
    if constexpr (Look.Controls) {
      ReadOutAvx512(z.ControlBefore, controlBefore, at);
      ReadOutAvx512(z.ControlAfter, controlAfter, at);
    }
    if constexpr (Look.Surrogates) {
      ReadOutAvx512(z.SurrogateBefore, surrogateBefore, at);
      ReadOutAvx512(z.SurrogateAfter, surrogateAfter, at);
    }
  }
  return i;
}
#endif

size_t CountDenseZeros(ZeroPlaces& z, const uint8_t* p, size_t n, int64_t start,
                       NeighbourClasses look) {
#if QUILVEN_ZERO_AVX512
  // The widest pass the processor has is taken first. The run-time flags become template arguments
  // here, so the inner loops hold no code for a class that is not looked for.
  if (ProcessorHasAvx512Vbmi2()) {
    if (look.Controls) {
      return look.Surrogates ? CountDenseZerosAvx512<NeighbourClasses{true, true}>(z, p, n, start)
                             : CountDenseZerosAvx512<NeighbourClasses{true, false}>(z, p, n, start);
    }
    return look.Surrogates ? CountDenseZerosAvx512<NeighbourClasses{false, true}>(z, p, n, start)
                           : CountDenseZerosAvx512<NeighbourClasses{false, false}>(z, p, n, start);
  }
#endif
#if QUILVEN_ZERO_AVX2
  if (ProcessorHasAvx2()) {
    if (look.Controls) {
      return look.Surrogates ? CountDenseZerosAvx2<NeighbourClasses{true, true}>(z, p, n, start)
                             : CountDenseZerosAvx2<NeighbourClasses{true, false}>(z, p, n, start);
    }
    return look.Surrogates ? CountDenseZerosAvx2<NeighbourClasses{false, true}>(z, p, n, start)
                           : CountDenseZerosAvx2<NeighbourClasses{false, false}>(z, p, n, start);
  }
#endif
  (void)look;
#ifndef QUILVEN_ZERO_AVX2
  if (ProcessorHasAvx2()) return CountDenseZerosPopcnt(z, p, n, start);
#endif
  return CountDenseZerosWith<false>(z, p, n, start);
}
#endif

void CountInside(ZeroPlaces& z, const uint8_t* p, size_t n, int64_t start,
                 NeighbourClasses look) {
#if QUILVEN_ZERO_SSE2
  // 66 bytes are the least that hold a 64-byte window with one byte on each side; shorter pieces
  // go wholly to the scalar count.
  if (n >= 66) {
    // The vector passes begin at p[1], as p[0] may have its neighbour in z.Last. The look flags
    // describe this piece, not that earlier byte, so the scalar count, which ignores them, is the
    // one to handle it. It also has to run first to keep FirstZero the lowest.
    CountEachZero(z, p, n, 0, 1, start);
    size_t done = CountDenseZeros(z, p, n, start, look);
    // done is the first byte not yet counted; starting elsewhere would count zeros twice or skip
    // them.
    CountEachZero(z, p, n, done, n, start);
    return;
  }
#endif
  (void)look;
  CountEachZero(z, p, n, 0, n, start);
}

}  // namespace

void CountZeroPlaces(ZeroPlaces& z, std::span<const uint8_t> bytes, bool holdsZero,
                     bool holdsControl, bool holdsSurrogate) {
  // An empty piece changes nothing, and front() and back() below need at least one byte.
  if (bytes.empty()) return;
  // Head collects the first four bytes of the range even when they arrive in several pieces: with
  // Length 3 and a piece of five bytes, only Head[3] is written.
  for (size_t i = 0; z.Length + static_cast<int64_t>(i) < 4 && i < bytes.size(); ++i)
    z.Head[static_cast<size_t>(z.Length) + i] = bytes[i];
  // A zero that ended the bytes before learns its follower.
  if (z.Length > 0 && z.Last == 0) CountAfter(z, z.Length - 1, bytes.front());
  // holdsZero speaks of this piece alone. A piece without zeros skips the count, but still
  // supplies the follower above and updates Head, Length and Last.
  if (holdsZero) CountInside(z, bytes.data(), bytes.size(), z.Length,
                             NeighbourClasses{holdsControl, holdsSurrogate});
  // Length and Last change only after the count, which uses the old Length as its start and the
  // old Last as the byte before the piece.
  z.Length += static_cast<int64_t>(bytes.size());
  z.Last = bytes.back();
}

// b must have been counted from its own start, as the range that follows a directly.
void AppendZeroPlaces(ZeroPlaces& a, const ZeroPlaces& b) {
  if (b.Length == 0) return;
  // With nothing before it, b's places and offsets already hold for the joined range.
  if (a.Length == 0) {
    a = b;
    return;
  }
  for (int64_t i = 0; a.Length + i < 4 && i < b.Length; ++i)
    a.Head[static_cast<size_t>(a.Length + i)] = b.Head[static_cast<size_t>(i)];
  // b is not empty here, so Head[0] is its first byte.
  uint8_t bFirst = b.Head[0];
  // The pair across the seam is in neither range's counts: a's last zero had no follower yet, and
  // b's first zero no byte before it. Both are counted at offsets of the joined range, while
  // a.Length and a.Last still describe a alone.
  if (a.Last == 0) CountAfter(a, a.Length - 1, bFirst);
  if (bFirst == 0) CountBefore(a, a.Length, a.Last);
  // b's places, counted from its own start, move by a's length.
  size_t shift = static_cast<size_t>(a.Length & 3);
  auto add = [shift](std::array<int64_t, 4>& to, const std::array<int64_t, 4>& from) {
    // With a.Length = 6 the shift is 2, and b's place 3 goes to place 1: b's offset 3 is offset 9
    // of the joined range, and 9 & 3 is 1.
    for (size_t k = 0; k < 4; ++k) to[(k + shift) & 3] += from[k];
  };
  add(a.Zeros, b.Zeros);
  add(a.ZeroAfter, b.ZeroAfter);
  add(a.ControlBefore, b.ControlBefore);
  add(a.ControlAfter, b.ControlAfter);
  add(a.WideBefore, b.WideBefore);
  add(a.WideAfter, b.WideAfter);
  add(a.SurrogateBefore, b.SurrogateBefore);
  add(a.SurrogateAfter, b.SurrogateAfter);
  // Any zero of a comes before those of b, so b's first counts only when a has none. This must
  // precede the change of a.Length, which is the offset at which b begins.
  if (a.FirstZero < 0 && b.FirstZero >= 0) a.FirstZero = a.Length + b.FirstZero;
  a.Length += b.Length;
  a.Last = b.Last;
}

}  // namespace engine
