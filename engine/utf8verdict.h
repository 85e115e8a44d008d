// The UTF-8 verdict on the bytes of the census: pure ASCII, valid UTF-8
// (RFC 3629), or not, with the place of the first fault and the number of
// faults as a decoder counts them that replaces each maximal ill-formed
// subpart with one U+FFFD (the Unicode Standard, chapter 3, "U+FFFD
// Substitution of Maximal Subparts").
//
// The verdict on a range of the input is a value: ranges may be judged
// apart, in any sizes, and merged in order; a sequence cut by a range
// boundary is judged as a whole.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace engine {

// Where a decoder stands between two bytes: at the start of a character, or
// inside a sequence whose next byte must lie in a given range (the Unicode
// Standard, table 3-7).
enum Utf8State : uint8_t {
  Utf8Start,   // at the start of a character
  Utf8Need1,   // one more byte 80..BF
  Utf8Need2,   // two more, the next 80..BF
  Utf8Need3,   // three more, the next 80..BF
  Utf8AfterE0, // two more, the next A0..BF
  Utf8AfterED, // two more, the next 80..9F
  Utf8AfterF0, // three more, the next 90..BF
  Utf8AfterF4, // three more, the next 80..8F
};

// The verdict on one range. A range begins with up to three continuation
// bytes (80..BF) that a sequence begun before it may take, its head; the
// rest, its body, is decoded as from the start of a character. What the
// head means is settled by the merge with the range before, or at the start
// of the input by FinishVerdict.
struct Utf8RangeState {
  int64_t Length = 0;
  std::array<uint8_t, 3> First{};  // the first min(Length, 3) bytes
  uint8_t HeadLength = 0;          // the head: First[0 .. HeadLength)
  bool HasBody = false;
  int64_t Faults = 0;         // faults in the body, an open sequence at its end not counted
  int64_t FirstFault = -1;    // offset in the range of the first of them; -1 for none
  Utf8State State = Utf8Start;  // the decoder at the end of the body
  int64_t OpenStart = 0;      // offset of the sequence still open at the end; 0 when none

  bool operator==(const Utf8RangeState&) const = default;
};

// What the report says of the whole input.
enum class Utf8Kind : uint8_t { PureAscii, Valid, Invalid };

struct Utf8Verdict {
  Utf8Kind Kind = Utf8Kind::PureAscii;
  int64_t CodePoints = 0;    // PureAscii, Valid: the characters of the input
  int64_t BeyondAscii = 0;   // Valid: those above U+007F
  bool ByteOrderMark = false;  // Valid: the input begins with EF BB BF
  int64_t FirstFault = -1;   // Invalid: offset of the first byte of the first maximal ill-formed subpart
  int64_t Faults = 0;        // Invalid: the U+FFFD a decoder would write

  bool operator==(const Utf8Verdict&) const = default;
};

// Appends one byte to the range judged so far: the plain step.
void JudgeByte(Utf8RangeState& verdict, uint8_t byte);

// Appends bytes to the range judged so far, exactly as JudgeByte for each
// would: an all-ASCII skip, a vector check of valid stretches where the
// processor has AVX2, and a branch-free table walk that counts the faults.
void JudgeBytes(Utf8RangeState& verdict, std::span<const uint8_t> bytes);

// The verdict on range a followed at once by range b.
Utf8RangeState MergeVerdicts(const Utf8RangeState& a, const Utf8RangeState& b);

// The verdict on a whole input, given the verdict on all of it and the
// census's count of every byte value in it (the characters of valid text
// are its bytes other than 80..BF; those beyond ASCII its bytes C0..FF).
Utf8Verdict FinishVerdict(const Utf8RangeState& verdict, const std::array<int64_t, 256>& byteCounts);

}  // namespace engine
