#include "engine/utf8verdict.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/utf8sequence.h"

#if defined(__x86_64__) && !defined(QUILVEN_PORTABLE_SCAN)
#include <immintrin.h>

#include "engine/processor.h"
#define QUILVEN_UTF8_AVX2 1
#endif

namespace engine {
namespace {

// ---------------------------------------------------------------------------
// The decoder as a state machine: each step gives the next state and the
// faults the byte settles (0, 1, or 2 when it both cuts a sequence short and
// is no character itself).

struct Step {
  Utf8State Next;
  uint8_t Faults;
};

constexpr Utf8State StateAfterLead(uint8_t b) {
  switch (b) {
    case 0xE0: return Utf8AfterE0;
    case 0xED: return Utf8AfterED;
    case 0xF0: return Utf8AfterF0;
    case 0xF4: return Utf8AfterF4;
    default: break;
  }
  switch (RuleOf(b).Length) {
    case 2: return Utf8Need1;
    case 3: return Utf8Need2;
    default: return Utf8Need3;
  }
}

constexpr Step StepFromStart(uint8_t b) {
  LeadRule rule = RuleOf(b);
  if (rule.Length == 1) return {Utf8Start, 0};
  if (rule.Length == 0) return {Utf8Start, 1};
  return {StateAfterLead(b), 0};
}

constexpr bool Fits(Utf8State s, uint8_t b) {
  switch (s) {
    case Utf8AfterE0: return b >= 0xA0 && b <= 0xBF;
    case Utf8AfterED: return b >= 0x80 && b <= 0x9F;
    case Utf8AfterF0: return b >= 0x90 && b <= 0xBF;
    case Utf8AfterF4: return b >= 0x80 && b <= 0x8F;
    default: return IsContinuation(b);
  }
}

constexpr Utf8State Advance(Utf8State s) {
  switch (s) {
    case Utf8Need1: return Utf8Start;
    case Utf8Need2: case Utf8AfterE0: case Utf8AfterED: return Utf8Need1;
    default: return Utf8Need2;  // Need3, AfterF0, AfterF4
  }
}

constexpr Step StepOf(Utf8State s, uint8_t b) {
  if (s == Utf8Start) return StepFromStart(b);
  if (Fits(s, b)) return {Advance(s), 0};
  // The open sequence ends short of its length: one fault; the byte then
  // begins anew.
  Step again = StepFromStart(b);
  return {again.Next, static_cast<uint8_t>(again.Faults + 1)};
}

// The table walk: the state is a shift, 8 times its number, and the entry of
// a byte holds for every state, in that state's 8 bits, the next state's
// shift with the faults in its top two bits. A step is one shift that does
// not wait on a load, so the walk runs at about a byte a cycle whatever the
// text.
constexpr int StateCount = 8;
constexpr uint64_t ShiftMask = 0x3F;  // the next shift; bits 6 and 7 the faults
constexpr uint64_t FaultBits = 0xC0;

constexpr std::array<uint64_t, 256> MakeWalkTable() {
  std::array<uint64_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    for (int s = 0; s < StateCount; ++s) {
      Step step = StepOf(static_cast<Utf8State>(s), static_cast<uint8_t>(b));
      uint64_t entry = uint64_t{step.Next} * 8 | uint64_t{step.Faults} << 6;
      table[b] |= entry << (8 * s);
    }
  }
  return table;
}

constexpr std::array<uint64_t, 256> WalkTable = MakeWalkTable();

// ---------------------------------------------------------------------------
// The plain step on the body.

void StepBody(Utf8RangeState& v, uint8_t b, int64_t at) {
  Step step = StepOf(v.State, b);
  if (step.Faults > 0) {
    // A sequence cut short is the first fault, before the byte that cut it.
    if (v.FirstFault < 0) v.FirstFault = v.State != Utf8Start ? v.OpenStart : at;
    v.Faults += step.Faults;
  }
  if (IsLead(b)) v.OpenStart = at;
  v.State = step.Next;
  if (v.State == Utf8Start) v.OpenStart = 0;
}

void Append(Utf8RangeState& v, uint8_t b) {
  int64_t at = v.Length++;
  if (at < 3) v.First[static_cast<size_t>(at)] = b;
  if (!v.HasBody) {
    if (v.HeadLength < 3 && IsContinuation(b)) {
      v.HeadLength++;
      return;
    }
    v.HasBody = true;
  }
  StepBody(v, b, at);
}

// ---------------------------------------------------------------------------
// The fast body.

// What a chunk holds above ASCII: how many bytes 80..FF, and whether any is
// C0..FF (a lead byte or none that can begin a character).
struct HighBytes {
  int64_t Count = 0;
  bool AnyLead = false;
};

constexpr uint64_t HighBits = 0x8080808080808080ull;

HighBytes HighBytesOf(const uint8_t* p, size_t n) {
  uint64_t count = 0, lead = 0;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    // The top bits of the bytes summed in the top byte; bit 7 with bit 6
    // marks C0..FF.
    count += ((w & HighBits) >> 7) * 0x0101010101010101ull >> 56;
    lead |= w & w << 1;
  }
  for (; i < n; ++i) {
    count += p[i] >> 7;
    lead |= p[i] & p[i] << 1;
  }
  return {static_cast<int64_t>(count), (lead & HighBits) != 0};
}

size_t FirstHighByte(const uint8_t* p, size_t n) {
  size_t i = 0;
  while (i < n && p[i] < 0x80) ++i;
  return i;
}

// The open sequence's first byte, when the decoder stands inside one before
// p[at]: the last lead byte among the three before, or one before p itself.
int64_t OpenStartBefore(const Utf8RangeState& v, const uint8_t* p, size_t at, int64_t base) {
  for (size_t k = at; k > 0 && at - k < 3; --k) {
    if (!IsContinuation(p[k - 1])) return base + static_cast<int64_t>(k - 1);
  }
  return v.OpenStart;
}

// Walks p[from, to) with the table; returns the decoder's shift after it.
// Where the first fault falls in a chunk, that chunk is walked again step by
// step to find it.
constexpr size_t WalkChunk = 64;

uint64_t WalkBody(Utf8RangeState& v, const uint8_t* p, size_t from, size_t to, int64_t base,
                     uint64_t shift) {
  for (size_t c = from; c < to; c += WalkChunk) {
    size_t end = std::min(to, c + WalkChunk);
    if ((shift & ShiftMask) == 0) {
      // Between characters and no lead byte in sight: each byte above ASCII
      // is a continuation byte on its own, one fault. So text in a code page
      // whose national letters lie in 80..BF costs no table walk.
      HighBytes high = HighBytesOf(p + c, end - c);
      if (!high.AnyLead) {
        if (high.Count > 0 && v.FirstFault < 0)
          v.FirstFault = base + static_cast<int64_t>(c + FirstHighByte(p + c, end - c));
        v.Faults += high.Count;
        continue;
      }
    }
    uint64_t s = shift, faults = 0;
    for (size_t i = c; i < end; ++i) {
      s = WalkTable[p[i]] >> (s & ShiftMask);
      faults += s & FaultBits;
    }
    if (faults != 0 && v.FirstFault < 0) {
      v.State = static_cast<Utf8State>((shift & ShiftMask) / 8);
      v.OpenStart = v.State == Utf8Start ? 0 : OpenStartBefore(v, p, c, base);
      for (size_t i = c; i < end; ++i) StepBody(v, p[i], base + static_cast<int64_t>(i));
    } else {
      v.Faults += static_cast<int64_t>(faults >> 6);
    }
    shift = s & ShiftMask;
  }
  return shift;
}

#if QUILVEN_UTF8_AVX2
// The vector check of a stretch that begins and ends between characters
// (the lookup method of Keiser and Lemire, "Validating UTF-8 In Less Than
// One Instruction Per Byte"): every pair of bytes is looked up by its three
// nibbles, and the third and fourth bytes of long sequences are checked
// apart. It only says whether the stretch is valid.
namespace vec {

// The bits of a pair of bytes, each beside the patterns of the first and the
// second byte it catches: a bit stands in all three lookups (the first
// byte's high nibble, its low nibble, the second byte's high nibble) exactly
// for its patterns, so the three ANDed keep the pair's faults.
constexpr uint8_t TooShort = 1 << 0;   // 11______ 0_______  a lead byte not followed
                                       // 11______ 11______  by a continuation byte
constexpr uint8_t TooLong = 1 << 1;    // 0_______ 10______  a continuation after ASCII
constexpr uint8_t Overlong3 = 1 << 2;  // 11100000 100_____  E0 80..9F
constexpr uint8_t TooLarge = 1 << 3;   // 11110100 1001____  F4 90..BF: above
                                       // 11110100 101_____  U+10FFFF
                                       // 11110101 1001____  F5..FF 90..BF
                                       // 11110101 101_____
                                       // 1111011_ 1001____
                                       // 1111011_ 101_____
                                       // 11111___ 1001____
                                       // 11111___ 101_____
constexpr uint8_t Surrogate = 1 << 4;  // 11101101 101_____  ED A0..BF
constexpr uint8_t Overlong2 = 1 << 5;  // 1100000_ 10______  C0 or C1, then 80..BF
// One bit for two patterns: the first byte's low nibble tells them apart
// (0 for F0, 5 and above for F5..FF), and both are faults, so the lookups
// need not know which of the two it was.
constexpr uint8_t TooLarge1000 = 1 << 6;  // 11110101 1000____  F5..FF 80..8F
                                          // 1111011_ 1000____
                                          // 11111___ 1000____
constexpr uint8_t Overlong4 = 1 << 6;     // 11110000 1000____  F0 80..8F
// Not a fault by itself: a continuation byte after a continuation byte,
// which is right exactly where the byte is the third or fourth of a long
// sequence (CheckVector holds it against that).
constexpr uint8_t TwoConts = 1 << 7;  // 10______ 10______
static_assert(TooLarge1000 == Overlong4, "the two share one bit");

// The bits decided by the first byte's high nibble alone, which every low
// nibble lets through.
constexpr uint8_t Carry = TooShort | TooLong | TwoConts;

// A table of 16 bytes, looked up by a nibble.
using NibbleTable = std::array<uint8_t, 16>;

constexpr NibbleTable ByteOneHighTable{
    TooLong, TooLong, TooLong, TooLong, TooLong, TooLong, TooLong, TooLong,  // 0_______
    TwoConts, TwoConts, TwoConts, TwoConts,                                  // 10______
    TooShort | Overlong2,                                                    // 1100____
    TooShort,                                                                // 1101____
    TooShort | Overlong3 | Surrogate,                                        // 1110____
    TooShort | TooLarge | TooLarge1000 | Overlong4};                         // 1111____

// A low nibble of 5 and above: under the high nibble F, the lead bytes
// F5..FF, too large whatever continuation byte follows.
constexpr uint8_t Large = Carry | TooLarge | TooLarge1000;
constexpr NibbleTable ByteOneLowTable{
    Carry | Overlong3 | Overlong2 | Overlong4,  // ____0000
    Carry | Overlong2,                          // ____0001
    Carry, Carry,                               // ____001_
    Carry | TooLarge,                           // ____0100
    Large, Large, Large,                        // ____0101, ____011_
    Large, Large, Large, Large, Large,          // ____1000 to ____1100
    Large | Surrogate,                          // ____1101
    Large, Large};

// The bits whose second byte is any continuation byte, 10______.
constexpr uint8_t Cont = TooLong | Overlong2 | TwoConts;
constexpr NibbleTable ByteTwoHighTable{
    TooShort, TooShort, TooShort, TooShort, TooShort, TooShort, TooShort, TooShort,  // 0_______
    Cont | Overlong3 | TooLarge1000 | Overlong4,                                     // 1000____
    Cont | Overlong3 | TooLarge,                                                     // 1001____
    Cont | Surrogate | TooLarge, Cont | Surrogate | TooLarge,                        // 101_____
    TooShort, TooShort, TooShort, TooShort};                                         // 11______

__attribute__((target("avx2"))) inline __m256i Broadcast(const NibbleTable& table) {
  auto half = _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.data()));
  return _mm256_broadcastsi128_si256(half);
}

struct Checker {
  __m256i Error;
  __m256i Previous;  // the 32 bytes before
  __m256i ByteOneHigh, ByteOneLow, ByteTwoHigh, Nibble;
};

__attribute__((target("avx2"))) inline Checker MakeChecker() {
  Checker c;
  c.Error = _mm256_setzero_si256();
  c.Previous = _mm256_setzero_si256();
  c.ByteOneHigh = Broadcast(ByteOneHighTable);
  c.ByteOneLow = Broadcast(ByteOneLowTable);
  c.ByteTwoHigh = Broadcast(ByteTwoHighTable);
  c.Nibble = _mm256_set1_epi8(0x0F);
  return c;
}

// The bytes of input shifted by n places, the last n of previous in front.
template <int N>
__attribute__((target("avx2"))) inline __m256i Before(__m256i input, __m256i previous) {
  return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(previous, input, 0x21), 16 - N);
}

__attribute__((target("avx2"))) inline __m256i HighNibbles(const Checker& c, __m256i bytes) {
  return _mm256_and_si256(_mm256_srli_epi16(bytes, 4), c.Nibble);
}

__attribute__((target("avx2"))) inline void CheckVector(Checker& c, __m256i input) {
  __m256i prev1 = Before<1>(input, c.Previous);
  __m256i highOne = _mm256_shuffle_epi8(c.ByteOneHigh, HighNibbles(c, prev1));
  __m256i lowOne = _mm256_shuffle_epi8(c.ByteOneLow, _mm256_and_si256(prev1, c.Nibble));
  __m256i highTwo = _mm256_shuffle_epi8(c.ByteTwoHigh, HighNibbles(c, input));
  __m256i special = _mm256_and_si256(_mm256_and_si256(highOne, lowOne), highTwo);
  // A byte two places after E0..FF or three after F0..FF must be a
  // continuation byte, marked in special's top bit.
  __m256i third = _mm256_subs_epu8(Before<2>(input, c.Previous), _mm256_set1_epi8(0x60));
  __m256i fourth = _mm256_subs_epu8(Before<3>(input, c.Previous), _mm256_set1_epi8(0x70));
  __m256i topBits = _mm256_set1_epi8(static_cast<char>(0x80));
  __m256i must23 = _mm256_and_si256(_mm256_or_si256(third, fourth), topBits);
  c.Error = _mm256_or_si256(c.Error, _mm256_xor_si256(must23, special));
  c.Previous = input;
}

// A lead byte among the last three of the 32 before: a sequence left open.
__attribute__((target("avx2"))) inline __m256i OpenAtEnd(__m256i previous) {
  // Above F0 three from the end, above E0 two from it, above C0 at the end.
  const __m256i limits =
      _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                       -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xEF),
                       static_cast<char>(0xDF), static_cast<char>(0xBF));
  return _mm256_subs_epu8(previous, limits);
}

__attribute__((target("avx2"))) bool IsValidStretch(const uint8_t* p, size_t n) {
  Checker c = MakeChecker();
  size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
    if (_mm256_movemask_epi8(_mm256_or_si256(a, b)) == 0) {
      // ASCII: only a sequence left open before it can be wrong.
      c.Error = _mm256_or_si256(c.Error, OpenAtEnd(c.Previous));
      c.Previous = b;
      continue;
    }
    CheckVector(c, a);
    CheckVector(c, b);
  }
  if (i < n) {
    alignas(32) uint8_t last[64] = {};
    std::memcpy(last, p + i, n - i);
    CheckVector(c, _mm256_load_si256(reinterpret_cast<const __m256i*>(last)));
    CheckVector(c, _mm256_load_si256(reinterpret_cast<const __m256i*>(last + 32)));
  }
  c.Error = _mm256_or_si256(c.Error, OpenAtEnd(c.Previous));
  return _mm256_testz_si256(c.Error, c.Error) != 0;
}

#if !defined(QUILVEN_NO_AVX512)
// The same check 64 bytes a vector, where the processor has AVX-512.
#define QUILVEN_UTF8_AVX512 1
#define QUILVEN_AVX512 __attribute__((target("avx512f,avx512bw")))

struct Checker512 {
  __m512i Error;
  __m512i Previous;  // the 64 bytes before
  __m512i ByteOneHigh, ByteOneLow, ByteTwoHigh, Nibble;
};

QUILVEN_AVX512 inline __m512i Broadcast512(const NibbleTable& table) {
  return _mm512_maskz_broadcast_i32x4(0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.data())));
}

QUILVEN_AVX512 inline Checker512 MakeChecker512() {
  Checker512 c;
  c.Error = _mm512_setzero_si512();
  c.Previous = _mm512_setzero_si512();
  c.ByteOneHigh = Broadcast512(ByteOneHighTable);
  c.ByteOneLow = Broadcast512(ByteOneLowTable);
  c.ByteTwoHigh = Broadcast512(ByteTwoHighTable);
  c.Nibble = _mm512_set1_epi8(0x0F);
  return c;
}

// The bytes of input shifted by N places, the last N of previous in front:
// each 16-byte lane beside the lane before it (previous's last for the
// first), then shifted within the lanes.
template <int N>
QUILVEN_AVX512 inline __m512i Before512(__m512i input, __m512i previous) {
  const __m512i lanesBefore = _mm512_setr_epi64(6, 7, 8, 9, 10, 11, 12, 13);
  return _mm512_alignr_epi8(input, _mm512_permutex2var_epi64(previous, lanesBefore, input), 16 - N);
}

QUILVEN_AVX512 inline __m512i HighNibbles512(const Checker512& c, __m512i bytes) {
  return _mm512_and_si512(_mm512_srli_epi16(bytes, 4), c.Nibble);
}

QUILVEN_AVX512 inline void CheckVector512(Checker512& c, __m512i input) {
  __m512i prev1 = Before512<1>(input, c.Previous);
  __m512i highOne = _mm512_shuffle_epi8(c.ByteOneHigh, HighNibbles512(c, prev1));
  __m512i lowOne = _mm512_shuffle_epi8(c.ByteOneLow, _mm512_and_si512(prev1, c.Nibble));
  __m512i highTwo = _mm512_shuffle_epi8(c.ByteTwoHigh, HighNibbles512(c, input));
  __m512i special = _mm512_and_si512(_mm512_and_si512(highOne, lowOne), highTwo);
  __m512i third = _mm512_subs_epu8(Before512<2>(input, c.Previous), _mm512_set1_epi8(0x60));
  __m512i fourth = _mm512_subs_epu8(Before512<3>(input, c.Previous), _mm512_set1_epi8(0x70));
  __m512i topBits = _mm512_set1_epi8(static_cast<char>(0x80));
  __m512i must23 = _mm512_and_si512(_mm512_or_si512(third, fourth), topBits);
  c.Error = _mm512_or_si512(c.Error, _mm512_xor_si512(must23, special));
  c.Previous = input;
}

// A lead byte among the last three of the 64 before: a sequence left open.
QUILVEN_AVX512 inline __m512i OpenAtEnd512(__m512i previous) {
  alignas(64) std::array<uint8_t, 64> limits;
  limits.fill(0xFF);
  limits[61] = 0xEF;
  limits[62] = 0xDF;
  limits[63] = 0xBF;
  return _mm512_subs_epu8(previous, _mm512_load_si512(limits.data()));
}

QUILVEN_AVX512 bool IsValidStretch512(const uint8_t* p, size_t n) {
  Checker512 c = MakeChecker512();
  size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    __m512i a = _mm512_loadu_si512(p + i);
    if (_mm512_movepi8_mask(a) == 0) {
      // ASCII: only a sequence left open before it can be wrong.
      c.Error = _mm512_or_si512(c.Error, OpenAtEnd512(c.Previous));
      c.Previous = a;
      continue;
    }
    CheckVector512(c, a);
  }
  if (i < n) {
    __mmask64 left = (uint64_t{1} << (n - i)) - 1;
    CheckVector512(c, _mm512_maskz_loadu_epi8(left, p + i));
  }
  c.Error = _mm512_or_si512(c.Error, OpenAtEnd512(c.Previous));
  return _mm512_test_epi8_mask(c.Error, c.Error) == 0;
}
#undef QUILVEN_AVX512
#endif

}  // namespace vec

// Where a stretch checked as a whole must end: before a lead byte among its
// last three bytes, whose sequence may go on past the end.
size_t EndBeforeOpenLead(const uint8_t* p, size_t from, size_t to) {
  for (size_t k = to; k > from && to - k < 3; --k) {
    if (p[k - 1] >= 0xC0) return k - 1;
  }
  return to;
}
#endif

// Stretches of this size are checked as a whole; after one with a fault the
// next goes straight to the table walk, as text with faults has them often.
constexpr size_t StretchSize = 4096;

void JudgeBody(Utf8RangeState& v, const uint8_t* p, size_t from, size_t to, int64_t base) {
  uint64_t shift = uint64_t{v.State} * 8;
#if QUILVEN_UTF8_AVX2
  const bool vectors = ProcessorHasAvx2();
#if QUILVEN_UTF8_AVX512
  const bool wideVectors = ProcessorHasAvx512Vbmi2();
#endif
  bool faultsLately = false;
#endif
  for (size_t k = from; k < to;) {
    size_t end = std::min(to, k + StretchSize);
#if QUILVEN_UTF8_AVX2
    int64_t faultsBefore = v.Faults;
    if (vectors && !faultsLately) {
      // A stretch checked as a whole begins between characters: a sequence
      // left open takes at most three more bytes.
      for (size_t stop = std::min(end, k + 4); shift != 0 && k < stop; ++k)
        shift = WalkBody(v, p, k, k + 1, base, shift);
      if (shift == 0) {
        // It ends there too; the next one begins where this one ends.
        size_t cut = EndBeforeOpenLead(p, k, end);
#if QUILVEN_UTF8_AVX512
        bool valid = wideVectors ? vec::IsValidStretch512(p + k, cut - k)
                                 : vec::IsValidStretch(p + k, cut - k);
#else
        bool valid = vec::IsValidStretch(p + k, cut - k);
#endif
        if (valid) {
          k = cut;
          if (end < to) continue;
        }
      }
    }
#endif
    shift = WalkBody(v, p, k, end, base, shift);
#if QUILVEN_UTF8_AVX2
    faultsLately = v.Faults != faultsBefore;
#endif
    k = end;
  }
  v.State = static_cast<Utf8State>(shift / 8);
  v.OpenStart = v.State == Utf8Start
                    ? 0
                    : OpenStartBefore(v, p + from, to - from, base + static_cast<int64_t>(from));
}

}  // namespace

void JudgeByte(Utf8RangeState& verdict, uint8_t byte) { Append(verdict, byte); }

void JudgeBytes(Utf8RangeState& verdict, std::span<const uint8_t> bytes) {
  size_t i = 0;
  while (i < bytes.size() && !verdict.HasBody) Append(verdict, bytes[i++]);
  if (i == bytes.size()) return;
  int64_t base = verdict.Length - static_cast<int64_t>(i);
  JudgeBody(verdict, bytes.data(), i, bytes.size(), base);
  verdict.Length = base + static_cast<int64_t>(bytes.size());
  for (int64_t at = base + static_cast<int64_t>(i); at < std::min<int64_t>(verdict.Length, 3); ++at)
    verdict.First[static_cast<size_t>(at)] = bytes[static_cast<size_t>(at - base)];
}

Utf8RangeState MergeVerdicts(const Utf8RangeState& a, const Utf8RangeState& b) {
  Utf8RangeState r = a;
  // b's head goes on with whatever a left open; the rest of b was decoded
  // from the start of a character, which it is, or a's open sequence ends
  // short at b's first byte after the head.
  for (size_t k = 0; k < b.HeadLength; ++k) Append(r, b.First[k]);
  for (int64_t k = b.HeadLength; k < std::min<int64_t>(b.Length, 3); ++k) {
    int64_t at = r.Length + k - b.HeadLength;
    if (at < 3) r.First[static_cast<size_t>(at)] = b.First[static_cast<size_t>(k)];
  }
  if (!b.HasBody) return r;
  int64_t offset = r.Length - b.HeadLength;
  if (!r.HasBody) {
    r.HasBody = true;
  } else if (r.State != Utf8Start) {
    if (r.FirstFault < 0) r.FirstFault = r.OpenStart;
    r.Faults++;
  }
  r.Faults += b.Faults;
  if (r.FirstFault < 0 && b.FirstFault >= 0) r.FirstFault = b.FirstFault + offset;
  r.State = b.State;
  r.OpenStart = b.State == Utf8Start ? 0 : b.OpenStart + offset;
  r.Length = offset + b.Length;
  return r;
}

Utf8Verdict FinishVerdict(const Utf8RangeState& v, const std::array<int64_t, 256>& byteCounts) {
  Utf8Verdict result;
  int64_t high = 0, continuations = 0, leads = 0;
  for (int b = 0x80; b < 0x100; ++b) high += byteCounts[b];
  for (int b = 0x80; b < 0xC0; ++b) continuations += byteCounts[b];
  for (int b = 0xC0; b < 0x100; ++b) leads += byteCounts[b];
  int64_t total = 0;
  for (int64_t count : byteCounts) total += count;
  if (high == 0) {
    result.CodePoints = total;
    return result;
  }
  // At the start of the input the head's bytes continue nothing.
  int64_t open = v.State != Utf8Start ? 1 : 0;
  result.Faults = v.HeadLength + v.Faults + open;
  if (result.Faults == 0) {
    result.Kind = Utf8Kind::Valid;
    result.CodePoints = total - continuations;
    result.BeyondAscii = leads;
    result.ByteOrderMark = v.Length >= 3 && v.First == std::array<uint8_t, 3>{0xEF, 0xBB, 0xBF};
    return result;
  }
  result.Kind = Utf8Kind::Invalid;
  result.FirstFault = v.HeadLength > 0 ? 0 : v.FirstFault >= 0 ? v.FirstFault : v.OpenStart;
  return result;
}

}  // namespace engine
