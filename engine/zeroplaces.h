// The zero bytes of a range by their place: how many fall at each offset
// modulo 4 and what stands beside them. The text's kind reads the Unicode
// forms without a byte order mark from this pattern (UTF-16 holds its zero
// bytes at one parity, UTF-32 at one place in four) and checks that they
// decode well (no U+0000, no control characters beyond a few, no code
// point above U+10FFFF, no surrogate in UTF-32).
//
// A value that joins like every part of a range summary: ranges may be
// counted apart, in pieces of any size, and joined in input order. Only a
// piece that holds a zero byte is looked at byte by byte; the census's own
// count of zero bytes tells which, so text without them costs nothing.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace engine {

// What the byte beside a zero byte is.
inline bool IsZeroNeighbourControl(uint8_t b) {
  // The controls that no text holds (the binary reason's controls).
  return (b >= 0x01 && b <= 0x07) || (b >= 0x0E && b <= 0x19) || (b >= 0x1C && b <= 0x1F) ||
         b == 0x7F;
}
inline bool IsZeroNeighbourWide(uint8_t b) { return b > 0x10; }       // above plane 16's byte
inline bool IsZeroNeighbourSurrogate(uint8_t b) { return b >= 0xD8 && b <= 0xDF; }

// Every count is by the offset of the zero byte, modulo 4, from the start of
// the range; a "before" count tells of the byte just before that zero, an
// "after" count of the byte just after it.
struct ZeroPlaces {
  int64_t Length = 0;              // bytes counted
  std::array<uint8_t, 4> Head{};   // the first min(Length, 4) bytes
  uint8_t Last = 0;                // the last byte, when Length > 0
  int64_t FirstZero = -1;          // offset of the first zero byte; -1 for none
  std::array<int64_t, 4> Zeros{};
  std::array<int64_t, 4> ZeroAfter{};       // followed by a zero byte
  std::array<int64_t, 4> ControlBefore{};
  std::array<int64_t, 4> ControlAfter{};
  std::array<int64_t, 4> WideBefore{};
  std::array<int64_t, 4> WideAfter{};
  std::array<int64_t, 4> SurrogateBefore{};
  std::array<int64_t, 4> SurrogateAfter{};

  bool operator==(const ZeroPlaces&) const = default;
};

// How many of the bytes counted are controls, and surrogates, by the tests
// above: where a piece holds none, no zero inside it has one beside it.
inline int64_t ZeroNeighbourControlCount(const std::array<int64_t, 256>& byteCounts) {
  int64_t count = byteCounts[0x7F];
  for (size_t b = 0x01; b <= 0x1F; ++b)
    if (IsZeroNeighbourControl(static_cast<uint8_t>(b))) count += byteCounts[b];
  return count;
}
inline int64_t ZeroNeighbourSurrogateCount(const std::array<int64_t, 256>& byteCounts) {
  int64_t count = 0;
  for (size_t b = 0xD8; b <= 0xDF; ++b) count += byteCounts[b];
  return count;
}

// Appends bytes to the range counted so far. holdsZero tells whether they
// hold a zero byte, holdsControl and holdsSurrogate whether a control or a
// surrogate's byte (the census has just counted them): without a zero only
// their edges are looked at, and the zeros' neighbours are tested only for
// the classes the bytes hold.
void CountZeroPlaces(ZeroPlaces& z, std::span<const uint8_t> bytes, bool holdsZero,
                     bool holdsControl = true, bool holdsSurrogate = true);

// a becomes the zero places of a's range followed at once by b's.
void AppendZeroPlaces(ZeroPlaces& a, const ZeroPlaces& b);

}  // namespace engine
