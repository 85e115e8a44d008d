#include "engine/zeroplaces.h"

#include <cstring>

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

// The zeros of bytes that begin at offset `start` of the range, after `before`
// where start > 0; the last byte's follower is not yet known.
void CountInside(ZeroPlaces& z, const uint8_t* p, size_t n, int64_t start) {
  size_t i = 0;
  while (i < n) {
    // Whole words without a zero byte are passed over.
    if (i + 8 <= n) {
      uint64_t w;
      std::memcpy(&w, p + i, 8);
      if (((w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull) == 0) {
        i += 8;
        continue;
      }
    }
    size_t end = i + 8 <= n ? i + 8 : n;
    for (; i < end; ++i) {
      if (p[i] != 0) continue;
      int64_t at = start + static_cast<int64_t>(i);
      CountZero(z, at);
      if (at > 0) CountBefore(z, at, i > 0 ? p[i - 1] : z.Last);
      if (i + 1 < n) CountAfter(z, at, p[i + 1]);
    }
  }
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
