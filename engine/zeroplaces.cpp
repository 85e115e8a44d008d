#include "engine/zeroplaces.h"

#include <cstring>

#if defined(__x86_64__) && !defined(QUILVEN_PORTABLE_SCAN)
#include <emmintrin.h>

#include "engine/processor.h"
#define QUILVEN_ZERO_SSE2 1
#endif

namespace engine {
namespace {

// The byte after a zero at offset `at`.
inline void CountAfter(ZeroPlaces& z, int64_t at, uint8_t next) {
  size_t k = static_cast<size_t>(at & 3);
  z.ZeroAfter[k] += next == 0;
  z.ControlAfter[k] += IsZeroNeighbourControl(next);
  z.WideAfter[k] += IsZeroNeighbourWide(next);
  z.SurrogateAfter[k] += IsZeroNeighbourSurrogate(next);
}

// The byte before a zero at offset `at`.
inline void CountBefore(ZeroPlaces& z, int64_t at, uint8_t before) {
  size_t k = static_cast<size_t>(at & 3);
  z.ControlBefore[k] += IsZeroNeighbourControl(before);
  z.WideBefore[k] += IsZeroNeighbourWide(before);
  z.SurrogateBefore[k] += IsZeroNeighbourSurrogate(before);
}

inline void CountZero(ZeroPlaces& z, int64_t at) {
  z.Zeros[static_cast<size_t>(at & 3)]++;
  if (z.FirstZero < 0) z.FirstZero = at;
}

// The zeros of bytes [from, to) of p, which begin at offset `start` of the
// range; a byte before p is z.Last where start > 0, and the last byte's
// follower is not yet known.
void CountEachZero(ZeroPlaces& z, const uint8_t* p, size_t n, size_t from, size_t to,
                   int64_t start) {
  size_t i = from;
  while (i < to) {
    // Whole words without a zero byte are passed over.
    if (i + 8 <= to) {
      uint64_t w;
      std::memcpy(&w, p + i, 8);
      if (((w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull) == 0) {
        i += 8;
        continue;
      }
    }
    size_t end = i + 8 <= to ? i + 8 : to;
    for (; i < end; ++i) {
      if (p[i] != 0) continue;
      int64_t at = start + static_cast<int64_t>(i);
      CountZero(z, at);
      if (at > 0) CountBefore(z, at, i > 0 ? p[i - 1] : z.Last);
      if (i + 1 < n) CountAfter(z, at, p[i + 1]);
    }
  }
}

#if QUILVEN_ZERO_SSE2
// The bytes of a 64-byte window that are zero, controls, wide or
// surrogates, a bit each.
struct ClassMasks {
  uint64_t Zero = 0, Control = 0, Wide = 0, Surrogate = 0;
};

inline uint64_t Bits(__m128i m) { return static_cast<uint32_t>(_mm_movemask_epi8(m)); }

ClassMasks ClassesOf(const uint8_t* q) {
  const __m128i zero = _mm_setzero_si128();
  ClassMasks m;
  for (int i = 0; i < 4; ++i) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16 * i));
    // Controls: 01..07, 0E..19, 1C..1F and 7F.
    __m128i below20 = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v);
    __m128i text = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, zero),
                     _mm_cmpeq_epi8(_mm_min_epu8(_mm_sub_epi8(v, _mm_set1_epi8(0x08)),
                                                 _mm_set1_epi8(0x05)),
                                    _mm_sub_epi8(v, _mm_set1_epi8(0x08)))),
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(0x1A)), _mm_cmpeq_epi8(v, _mm_set1_epi8(0x1B))));
    __m128i control = _mm_or_si128(_mm_andnot_si128(text, below20),
                                   _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F)));
    __m128i wide = _mm_xor_si128(_mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x10)), v),
                                 _mm_set1_epi8(-1));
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
  size_t i = 1;
  for (; i + 65 <= n; i += 64) {
    ClassMasks here = ClassesOf(p + i);
    if (here.Zero == 0) continue;
    ClassMasks first = ClassOf(p[i - 1]), next = ClassOf(p[i + 64]);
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

__attribute__((target("popcnt"))) size_t CountDenseZerosPopcnt(ZeroPlaces& z, const uint8_t* p,
                                                               size_t n, int64_t start) {
  return CountDenseZerosWith<true>(z, p, n, start);
}

size_t CountDenseZeros(ZeroPlaces& z, const uint8_t* p, size_t n, int64_t start) {
  if (ProcessorHasAvx2()) return CountDenseZerosPopcnt(z, p, n, start);
  return CountDenseZerosWith<false>(z, p, n, start);
}
#endif

void CountInside(ZeroPlaces& z, const uint8_t* p, size_t n, int64_t start) {
#if QUILVEN_ZERO_SSE2
  if (n >= 66) {
    CountEachZero(z, p, n, 0, 1, start);
    size_t done = CountDenseZeros(z, p, n, start);
    CountEachZero(z, p, n, done, n, start);
    return;
  }
#endif
  CountEachZero(z, p, n, 0, n, start);
}

}  // namespace

void CountZeroPlaces(ZeroPlaces& z, std::span<const uint8_t> bytes, bool holdsZero) {
  if (bytes.empty()) return;
  for (size_t i = 0; z.Length + static_cast<int64_t>(i) < 4 && i < bytes.size(); ++i)
    z.Head[static_cast<size_t>(z.Length) + i] = bytes[i];
  // A zero that ended the bytes before learns its follower.
  if (z.Length > 0 && z.Last == 0) CountAfter(z, z.Length - 1, bytes.front());
  if (holdsZero) CountInside(z, bytes.data(), bytes.size(), z.Length);
  z.Length += static_cast<int64_t>(bytes.size());
  z.Last = bytes.back();
}

void AppendZeroPlaces(ZeroPlaces& a, const ZeroPlaces& b) {
  if (b.Length == 0) return;
  if (a.Length == 0) {
    a = b;
    return;
  }
  for (int64_t i = 0; a.Length + i < 4 && i < b.Length; ++i)
    a.Head[static_cast<size_t>(a.Length + i)] = b.Head[static_cast<size_t>(i)];
  uint8_t bFirst = b.Head[0];
  if (a.Last == 0) CountAfter(a, a.Length - 1, bFirst);
  if (bFirst == 0) CountBefore(a, a.Length, a.Last);
  // b's places, counted from its own start, move by a's length.
  size_t shift = static_cast<size_t>(a.Length & 3);
  auto add = [shift](std::array<int64_t, 4>& to, const std::array<int64_t, 4>& from) {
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
  if (a.FirstZero < 0 && b.FirstZero >= 0) a.FirstZero = a.Length + b.FirstZero;
  a.Length += b.Length;
  a.Last = b.Last;
}

}  // namespace engine
