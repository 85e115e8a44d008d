#include "engine/blockcount.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <limits>

// QUILVEN_PORTABLE_SCAN, QUILVEN_SSE2_ONLY and QUILVEN_NO_AVX512 build the
// paths that other processors take, so that the tests can reach them here;
// QUILVEN_AVX512_ALWAYS sends every piece the AVX-512 way where the
// processor has it, whatever its bytes, and QUILVEN_TAGGED_ALWAYS every
// piece through the tagged pass (the dense ESC of processors with AVX2 and
// no AVX-512) where it has AVX2.
#if defined(__x86_64__) && !defined(QUILVEN_PORTABLE_SCAN)
#include <immintrin.h>

#include "engine/processor.h"
#define QUILVEN_X86_64 1
#if !defined(QUILVEN_SSE2_ONLY) && !defined(QUILVEN_NO_AVX512)
#define QUILVEN_X86_64_AVX512 1
#endif
#endif

namespace engine {
namespace {

// The block is taken in pieces small enough that the piece, its masks and the
// sub-tables stay in the first-level cache together.
constexpr size_t PieceSize = 16384;
constexpr size_t PieceWords = PieceSize / 64;

using CountSet = std::array<int64_t, 256>;

// ---------------------------------------------------------------------------
// Byte counts.
//
// A single table falls to a fraction of its speed on a run of one byte value:
// each increment waits for the store of the one before. Eight sub-tables, fed
// alternately from two 64-bit loads, keep eight independent chains.

constexpr size_t SubTables = 8;
using SubTableSet = std::array<std::array<uint32_t, 256>, SubTables>;

// 32-bit halves, so that the compiler can take the second byte of each from
// its high byte register: fewer shifts per byte.
inline void CountHalfPair(uint32_t a, uint32_t b, SubTableSet& t) {
  t[0][a & 0xff]++;
  t[1][b & 0xff]++;
  t[2][(a >> 8) & 0xff]++;
  t[3][(b >> 8) & 0xff]++;
  a >>= 16;
  b >>= 16;
  t[4][a & 0xff]++;
  t[5][b & 0xff]++;
  t[6][a >> 8]++;
  t[7][b >> 8]++;
}

inline void CountWordPair(uint64_t a, uint64_t b, SubTableSet& t) {
  CountHalfPair(static_cast<uint32_t>(a), static_cast<uint32_t>(b), t);
  CountHalfPair(static_cast<uint32_t>(a >> 32), static_cast<uint32_t>(b >> 32), t);
}

void CountBytes(const uint8_t* p, size_t n, SubTableSet& t) {
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    uint64_t a, b;
    std::memcpy(&a, p + i, 8);
    std::memcpy(&b, p + i + 8, 8);
    CountWordPair(a, b, t);
  }
  for (; i < n; ++i) t[i % SubTables][p[i]]++;
}

// The baseline x86-64 has no population count instruction; the library's
// stand-in is a call.
inline size_t BitCount(uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555ull);
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0full;
  return static_cast<size_t>((x * 0x0101010101010101ull) >> 56);
}

// ---------------------------------------------------------------------------
// Masks of the LF and the ESC positions of a piece (bit j of word k stands
// for byte 64k + j), and its CR-LF pairs: LF bits with a CR bit just below
// them, the CR at the top of the word before included. A second pass over
// the piece, which is in the cache by then. With AVX2, pieces of text take
// the fused pass further down instead.

// The LF of a word that close a CR-LF pair: those with a CR just below
// them, the CR at the top of the word before (crBefore, 1 or 0) included.
// crBefore becomes the word's own.
inline uint64_t PairedLf(uint64_t lf, uint64_t cr, uint64_t& crBefore) {
  uint64_t paired = lf & (cr << 1 | crBefore);
  crBefore = cr >> 63;
  return paired;
}

struct PieceMasks {
  std::array<uint64_t, PieceWords> Lf;
  std::array<uint64_t, PieceWords> Esc;
  uint64_t CrBefore = 0;  // 1 when the byte before the word is a CR
  int64_t CrLfCount = 0;
};

// Returns the number of mask words.
size_t MaskPortably(const uint8_t* p, size_t n, size_t k, PieceMasks& masks) {
  for (; k * 64 < n; ++k) {
    const uint8_t* q = p + k * 64;
    size_t len = std::min<size_t>(64, n - k * 64);
    uint64_t lf = 0, cr = 0, esc = 0;
    for (size_t j = 0; j < len; ++j) {
      lf |= static_cast<uint64_t>(q[j] == LF) << j;
      cr |= static_cast<uint64_t>(q[j] == CR) << j;
      esc |= static_cast<uint64_t>(q[j] == ESC) << j;
    }
    masks.Lf[k] = lf;
    masks.Esc[k] = esc;
    masks.CrLfCount += static_cast<int64_t>(BitCount(PairedLf(lf, cr, masks.CrBefore)));
  }
  return k;
}

#if QUILVEN_X86_64
inline uint64_t EqualMask16(__m128i bytes, __m128i value) {
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, value)));
}

// SSE2 is there on every x86-64.
size_t MaskSse2(const uint8_t* p, size_t n, PieceMasks& masks) {
  const __m128i lfs = _mm_set1_epi8(static_cast<char>(LF));
  const __m128i crs = _mm_set1_epi8(static_cast<char>(CR));
  const __m128i escs = _mm_set1_epi8(static_cast<char>(ESC));
  size_t k = 0;
  for (; (k + 1) * 64 <= n; ++k) {
    uint64_t lf = 0, cr = 0, esc = 0;
    for (int i = 0; i < 4; ++i) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k * 64 + 16 * i));
      lf |= EqualMask16(v, lfs) << (16 * i);
      cr |= EqualMask16(v, crs) << (16 * i);
      esc |= EqualMask16(v, escs) << (16 * i);
    }
    masks.Lf[k] = lf;
    masks.Esc[k] = esc;
    masks.CrLfCount += static_cast<int64_t>(BitCount(PairedLf(lf, cr, masks.CrBefore)));
  }
  return MaskPortably(p, n, k, masks);
}

#if !defined(QUILVEN_SSE2_ONLY)
__attribute__((target("avx2,popcnt"))) size_t MaskAvx2(const uint8_t* p, size_t n,
                                                       PieceMasks& masks) {
  const __m256i lfs = _mm256_set1_epi8(static_cast<char>(LF));
  const __m256i crs = _mm256_set1_epi8(static_cast<char>(CR));
  const __m256i escs = _mm256_set1_epi8(static_cast<char>(ESC));
  uint64_t crBefore = masks.CrBefore;
  int64_t crLfCount = 0;
  size_t k = 0;
  for (; (k + 1) * 64 <= n; ++k) {
    __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k * 64));
    __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k * 64 + 32));
    uint64_t lfLo = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, lfs)));
    uint64_t lfHi = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, lfs)));
    uint64_t escLo = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, escs)));
    uint64_t escHi = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, escs)));
    uint64_t crLo = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, crs)));
    uint64_t crHi = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, crs)));
    uint64_t lf = lfLo | lfHi << 32, cr = crLo | crHi << 32;
    masks.Lf[k] = lf;
    masks.Esc[k] = escLo | escHi << 32;
    crLfCount += __builtin_popcountll(PairedLf(lf, cr, crBefore));
  }
  masks.CrBefore = crBefore;
  masks.CrLfCount += crLfCount;
  return MaskPortably(p, n, k, masks);
}
#endif
#endif

size_t MaskPiece(const uint8_t* p, size_t n, PieceMasks& masks) {
#if QUILVEN_X86_64
  // The processor is asked every time: the answer is one cached load.
#if !defined(QUILVEN_SSE2_ONLY)
  if (ProcessorHasAvx2()) return MaskAvx2(p, n, masks);
#endif
  return MaskSse2(p, n, masks);
#else
  return MaskPortably(p, n, 0, masks);
#endif
}

void AddSubTables(const SubTableSet& t, std::array<int64_t, 256>& counts) {
  for (size_t v = 0; v < 256; ++v) {
    uint64_t sum = 0;
    for (size_t k = 0; k < SubTables; ++k) sum += t[k][v];
    counts[v] += static_cast<int64_t>(sum);
  }
}

int64_t CountOf(const SubTableSet& t, uint8_t value) {
  int64_t sum = 0;
  for (const auto& table : t) sum += table[value];
  return sum;
}

// ---------------------------------------------------------------------------
// Lines, a mask word at a time. The line that a word's first
// LF closes may have begun anywhere before; the lines between its other LF
// are shorter than 64 and can only matter while the shortest line is longer
// than some gap between them or the longest shorter than some gap. Once both
// are settled, a word costs the same whatever number of LF it holds, and no
// loop per LF mispredicts its end.

struct LineWalk {
  int64_t LineStart;  // where the current line began; negative when before the piece
  int64_t MinLength;
  int64_t MaxLength;
};

// Up to these lengths the tests below are cheaper than walking the LF.
constexpr int64_t TestedLength = 8;

// False only when no two LF of m lie at most `length` apart, no line
// between them shorter than `length`; beyond TestedLength it does not look
// and answers true.
bool MayHaveLineShorterThan(uint64_t m, int64_t length) {
  if (length > TestedLength) return true;
  uint64_t near = 0;
  for (int64_t d = 1; d <= length; ++d) near |= m & (m >> d);
  return near != 0;
}

// False only when m holds no more than `length` clear bits in a row between
// its first and its last LF, no line between them longer than `length`;
// beyond TestedLength it does not look and answers true.
bool MayHaveLineLongerThan(uint64_t m, int first, int last, int64_t length) {
  if (last - first - 1 <= length) return false;  // no room between them for one
  if (length > TestedLength) return true;
  uint64_t between = (~uint64_t{0} << first) & (~uint64_t{0} >> (63 - last)) & ~m;
  uint64_t run = between;
  for (int64_t i = 1; i <= length; ++i) run &= between >> i;
  return run != 0;
}

// Mostly settled early: the longest line is 62 or more and the shortest 0,
// or 1 in a file of CR-LF lines, which only two LF in a row can lower.
inline bool InnerLinesMatter(const LineWalk& w, uint64_t m, int first, int last) {
  if (w.MaxLength >= 62 && w.MinLength <= 1) return w.MinLength == 1 && (m & (m >> 1)) != 0;
  return first < last &&
         (MayHaveLineShorterThan(m, w.MinLength) || MayHaveLineLongerThan(m, first, last, w.MaxLength));
}

// The same for the fused pass, where a mispredicted branch also throws away
// the counting around it: the exact tests run only where cheaper ones,
// computed rather than branched on, leave a chance. Two LF at most
// TestedLength apart are rare in most text, and whether a word holds two LF
// is as good as random.
inline bool InnerLinesMayMatter(const LineWalk& w, uint64_t m, int first, int last) {
  if (w.MaxLength >= 62 && w.MinLength <= 1) return w.MinLength == 1 && (m & (m >> 1)) != 0;
  uint64_t near = m >> 1 | m >> 2;
  near |= near >> 2;
  near |= near >> 4;
  bool maybeShorter = (w.MinLength > TestedLength) | ((m & near) != 0);
  bool maybeLonger = last - first - 1 > w.MaxLength;
  if (!((maybeShorter | maybeLonger) & (first < last))) return false;
  return (maybeShorter && MayHaveLineShorterThan(m, w.MinLength)) ||
         MayHaveLineLongerThan(m, first, last, w.MaxLength);
}

void WalkInnerLines(LineWalk& w, uint64_t m, int first) {
  int previous = first;
  for (m &= m - 1; m != 0; m &= m - 1) {
    int pos = std::countr_zero(m);
    int64_t length = pos - previous - 1;
    w.MinLength = std::min(w.MinLength, length);
    w.MaxLength = std::max(w.MaxLength, length);
    previous = pos;
  }
}

// The choices are computed rather than branched on: whether a word holds an
// LF, or more than one, is as good as random in a text. A word without LF
// gives first 63 and last 0, and changes nothing.
// The LF mask m of the word that starts at byte `base` of the piece.
template <bool Fused>
inline void WalkLineWord(LineWalk& w, uint64_t m, int64_t base) {
  int64_t any = -static_cast<int64_t>(m != 0);  // all ones when the word holds an LF
  int first = std::countr_zero(m | uint64_t{1} << 63);
  int last = 63 - std::countl_zero(m | 1);
  int64_t length = base + first - w.LineStart;
  w.MinLength = std::min(w.MinLength, length | (~any & std::numeric_limits<int64_t>::max()));
  w.MaxLength = std::max(w.MaxLength, length | ~any);  // -1 without an LF
  bool matter = Fused ? InnerLinesMayMatter(w, m, first, last) : InnerLinesMatter(w, m, first, last);
  if (matter) WalkInnerLines(w, m, first);
  w.LineStart += (base + last + 1 - w.LineStart) & any;
}

// A word without LF changes nothing, so where LF are few (random bytes, ESC
// sequences with no text) only the words that hold one are walked.
constexpr int64_t SparseLf = 4;  // fewer LF than one in this many words

void WalkLines(LineWalk& walk, const PieceMasks& masks, size_t words, int64_t lfCount) {
  LineWalk w = walk;  // a copy the compiler may keep in registers
  if (lfCount * SparseLf < static_cast<int64_t>(words)) {
    for (size_t k = 0; k < words; ++k) {
      if (masks.Lf[k] != 0) WalkLineWord<false>(w, masks.Lf[k], static_cast<int64_t>(k * 64));
    }
  } else {
    for (size_t k = 0; k < words; ++k) WalkLineWord<false>(w, masks.Lf[k], static_cast<int64_t>(k * 64));
  }
  walk = w;
}

// ---------------------------------------------------------------------------
// ESC combinations. An ESC takes the byte after it as its follower, and a
// second ESC is taken with the first: a run of k ESC gives k div 2
// combinations ESC ESC, and when k is odd the last ESC takes the next byte.
// Each walk returns whether the last ESC of the piece still waits for its
// follower.

// The length of the run of set bits from bit `at` on. The bits after the
// last byte are clear, so a run never passes the end.
size_t OnesFrom(const uint64_t* masks, size_t words, size_t at) {
  size_t k = at / 64;
  uint64_t rest = ~masks[k] >> (at % 64);
  if (rest != 0) return static_cast<size_t>(std::countr_zero(rest));
  size_t ones = 64 - at % 64;
  for (++k; k < words && masks[k] == ~uint64_t{0}; ++k) ones += 64;
  if (k < words) ones += static_cast<size_t>(std::countr_zero(~masks[k]));
  return ones;
}

// Fewer ESC than one in this many bytes go run by run, the others word by word.
constexpr int64_t SparseEsc = 128;

// Run by run, where ESC are rare.
bool WalkEscByRun(const uint8_t* p, size_t n, const uint64_t* masks, size_t words,
                  CountSet& followers) {
  bool pending = false;
  for (size_t at = 0; at < n;) {
    size_t k = at / 64;
    uint64_t m = masks[k] & (~uint64_t{0} << (at % 64));
    while (m == 0 && ++k < words) m = masks[k];
    if (m == 0) break;
    size_t start = k * 64 + static_cast<size_t>(std::countr_zero(m));
    size_t run = OnesFrom(masks, words, start);
    size_t after = start + run;
    followers[ESC] += static_cast<int64_t>(run / 2);
    pending = run % 2 == 1 && after == n;
    if (run % 2 == 1 && after < n) followers[p[after]]++;
    at = after;
  }
  return pending;
}

// Word by word where ESC are frequent. The followers of a word are found
// with a few operations on its mask, whatever the runs: a run that starts on
// an even bit has its leading ESC on even bits and their followers on odd
// bits, and the other way round. Adding a run's lowest bit to the mask
// clears exactly that run, which sorts the runs by where they start.
// followsFirst: the piece's first byte is the follower of an ESC before it.
//
// Every ESC either leads or is taken by the one before it, and every leading
// ESC has one follower: a taken ESC, another byte, or none yet at the end.
// So the ESC taken as followers need no count of their own: with E the ESC
// of the piece, O the other followers and c the first byte's being a
// follower, E + c = 2 * taken + O + pending.

// Follower counts in four tables taken in turn: on "ESC x" repeated every
// follower is the same byte, and one table would make each increment wait
// for the one before.
constexpr size_t FollowerTables = 4;
using FollowerTableSet = std::array<std::array<uint32_t, 256>, FollowerTables>;

// The followers of the ESC of one word, ESC among them, with the first
// byte's when carryIn is 1; carryIn becomes whether the word's last ESC
// takes the next word's first byte.
[[gnu::always_inline]] inline uint64_t FollowerMask(uint64_t escMask, uint64_t& carryIn) {
  constexpr uint64_t EvenBits = 0x5555555555555555ull, OddBits = ~EvenBits;
  uint64_t esc = escMask & ~carryIn;  // a follower is no leader
  uint64_t starts = esc & ~(esc << 1);
  uint64_t evenRuns = esc & ~(esc + (starts & EvenBits));
  uint64_t oddRuns = esc ^ evenRuns;
  uint64_t follows = (evenRuns << 1 & OddBits) | (oddRuns << 1 & EvenBits) | carryIn;
  carryIn = oddRuns >> 63;
  return follows;
}

// The same for a word of `valid` bytes (64 but for the last word of a
// piece), whose bits beyond them are clear: a follower after the last byte
// waits for the next piece.
[[gnu::always_inline]] inline uint64_t FollowerMaskOf(uint64_t escMask, size_t valid,
                                                      uint64_t& carryIn) {
  uint64_t follows = FollowerMask(escMask, carryIn);
  if (valid < 64) {
    carryIn = follows >> valid & 1;
    follows &= ~(~uint64_t{0} << valid);
  }
  return follows;
}

#if QUILVEN_X86_64 && !defined(QUILVEN_SSE2_ONLY)
// The same, with both answers computed and then the one the carry picks: the
// carry then waits on a single choice per word instead of the whole
// computation. For the vector passes.
[[gnu::always_inline]] inline uint64_t FollowerMaskPicked(uint64_t escMask, size_t valid,
                                                          uint64_t& carryIn) {
  uint64_t carryWithout = 0, carryWith = 1;
  uint64_t withoutCarry = FollowerMaskOf(escMask, valid, carryWithout);
  uint64_t withCarry = FollowerMaskOf(escMask, valid, carryWith);
  uint64_t follows = carryIn != 0 ? withCarry : withoutCarry;
  carryIn = carryIn != 0 ? carryWith : carryWithout;
  return follows;
}
#endif

// The followers other than ESC of one word of `valid` bytes (64 but for the
// last word of a piece) into the tables; returns them as a mask. The first
// Untested go to the tables without a test, with an increment of 0 at a
// byte that is there where there is none: in text dense with ESC a word
// holds up to four about nine times in ten, and a loop that ends at random
// would mispredict its end.
template <size_t Untested>
[[gnu::always_inline]] inline uint64_t FollowWord(const uint8_t* q, uint64_t escMask, size_t valid,
                                                  uint64_t& carryIn, FollowerTableSet& tables) {
  uint64_t follows = FollowerMaskOf(escMask, valid, carryIn);
  uint64_t others = follows & ~escMask, rest = others;
  const uint64_t lastByte = uint64_t{1} << (valid - 1);
#pragma GCC unroll 8
  for (size_t t = 0; t < Untested; ++t) {
    tables[t % FollowerTables][q[std::countr_zero(rest | lastByte)]] += rest != 0;
    rest &= rest - 1;
  }
  for (size_t t = Untested; rest != 0; rest &= rest - 1, ++t) {
    tables[t % FollowerTables][q[std::countr_zero(rest)]]++;
  }
  return others;
}

// The ESC ESC combinations of a stretch, from its ESC, whether its first
// byte follows an ESC before it, its other followers and whether its last
// ESC still waits (the count above).
inline int64_t EscPairs(int64_t escCount, bool followsFirst, int64_t otherFollowers, bool pending) {
  return (escCount + (followsFirst ? 1 : 0) - otherFollowers - (pending ? 1 : 0)) / 2;
}

// The followers other than ESC go to the tables, the ESC ESC pairs straight
// to followers.
bool WalkEscByWord(const uint8_t* p, size_t n, const uint64_t* masks, size_t words,
                   bool followsFirst, int64_t escCount, FollowerTableSet& tables,
                   CountSet& followers) {
  uint64_t carryIn = followsFirst ? 1 : 0;
  int64_t otherFollowers = 0;
  size_t whole = n / 64;
  for (size_t k = 0; k < whole; ++k) {
    uint64_t others = FollowWord<2>(p + k * 64, masks[k], 64, carryIn, tables);
    otherFollowers += static_cast<int64_t>(BitCount(others));
  }
  if (whole < words) {
    uint64_t others = FollowWord<2>(p + whole * 64, masks[whole], n % 64, carryIn, tables);
    otherFollowers += static_cast<int64_t>(BitCount(others));
  }
  bool pending = carryIn != 0;
  followers[ESC] += EscPairs(escCount, followsFirst, otherFollowers, pending);
  return pending;
}

// ---------------------------------------------------------------------------

// The counts of the tagged pass: entry v of a table counts byte value v
// where it follows no ESC, entry 256 + v where it does. Eight tables taken
// in turn, as for the plain byte counts.
constexpr size_t TaggedTables = 8;
using TaggedTableSet = std::array<std::array<uint32_t, 512>, TaggedTables>;

struct PieceState {
  CarryState& Carry;
  CensusCounterSet& Counters;
  SubTableSet& Tables;             // every byte but those in FollowerBytes
  FollowerTableSet& Followers;     // followers other than ESC, counted in Tables too
  SubTableSet& FollowerBytes;      // followers counted here alone, ESC among them
  TaggedTableSet& Tagged;          // every byte, followers apart (the tagged pass)
  // Whether each of the last three holds counts: each is cleared where it is
  // first used, as most text never needs it.
  bool FollowersUsed = false;
  bool FollowerBytesUsed = false;
  bool TaggedUsed = false;
};

FollowerTableSet& FollowersOf(PieceState& s) {
  if (!s.FollowersUsed) {
    s.Followers = FollowerTableSet{};
    s.FollowersUsed = true;
  }
  return s.Followers;
}

void AddFollowerTables(const FollowerTableSet& t, CountSet& followers) {
  for (size_t v = 0; v < 256; ++v) {
    uint64_t sum = 0;
    for (const auto& table : t) sum += table[v];
    followers[v] += static_cast<int64_t>(sum);
  }
}

// The lines of a piece from its masks, and the CR it may leave pending.
void FinishPiece(const uint8_t* p, size_t n, const PieceMasks& masks, size_t words,
                 int64_t lfCount, PieceState& s) {
  CarryState& carry = s.Carry;
  CensusCounterSet& counters = s.Counters;
  if (lfCount == 0) {
    carry.LineLength += static_cast<int64_t>(n);
  } else {
    LineWalk w{-carry.LineLength, counters.MinLineLength, counters.MaxLineLength};
    WalkLines(w, masks, words, lfCount);
    counters.MinLineLength = w.MinLength;
    counters.MaxLineLength = w.MaxLength;
    counters.CrLfCount += masks.CrLfCount;
    carry.LineLength = static_cast<int64_t>(n) - w.LineStart;
  }
  carry.PendingCr = p[n - 1] == CR;
}

// Counts one piece of a block; the same meaning as a block of its own.
void CountPiece(const uint8_t* p, size_t n, PieceState& s) {
  CarryState& carry = s.Carry;
  CensusCounterSet& counters = s.Counters;
  PieceMasks masks;
  masks.CrBefore = carry.PendingCr ? 1 : 0;
  int64_t lfBefore = CountOf(s.Tables, LF), escBefore = CountOf(s.Tables, ESC);
  CountBytes(p, n, s.Tables);
  size_t words = MaskPiece(p, n, masks);
  int64_t lfCount = CountOf(s.Tables, LF) - lfBefore;
  int64_t escCount = CountOf(s.Tables, ESC) - escBefore;

  bool pendingEsc = false;
  if (escCount > 0 && escCount * SparseEsc >= static_cast<int64_t>(n)) {
    pendingEsc = WalkEscByWord(p, n, masks.Esc.data(), words, carry.PendingEsc, escCount,
                               FollowersOf(s), counters.EscFollowerCount);
  } else if (escCount > 0 || carry.PendingEsc) {
    if (carry.PendingEsc) {
      counters.EscFollowerCount[p[0]]++;
      masks.Esc[0] &= ~uint64_t{1};  // the second ESC of a pair is taken with the first
    }
    pendingEsc = WalkEscByRun(p, n, masks.Esc.data(), words, counters.EscFollowerCount);
  }

  FinishPiece(p, n, masks, words, lfCount, s);
  carry.PendingEsc = pendingEsc;
}

#if QUILVEN_X86_64 && !defined(QUILVEN_SSE2_ONLY)
#define QUILVEN_FUSED __attribute__((target("avx2,popcnt,bmi")))

// The followers taken without a test in the fused pass below: text with ESC
// now and then holds about one a word, text dense with them up to four in
// most words (CountPieceFast chooses by the piece's first bytes).
constexpr size_t FewUntested = 2, ManyUntested = 4;

QUILVEN_FUSED inline uint64_t EqualMask64(__m256i lo, __m256i hi, __m256i value) {
  return uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, value)))} |
         uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, value)))} << 32;
}

// The whole 64-byte words of a piece in one pass, each word counted, masked
// and walked while it is in registers: the walks' arithmetic then runs in the
// gaps that the table increments leave, instead of in passes of their own.
// Returns the bytes done; the rest (less than a word) is for CountPiece.
template <size_t UntestedFollowers>
QUILVEN_FUSED size_t CountWordsFused(const uint8_t* p, size_t n, PieceState& s) {
  size_t words = n / 64;
  if (words == 0) return 0;
  CarryState& carry = s.Carry;
  CensusCounterSet& counters = s.Counters;
  SubTableSet& t = s.Tables;
  FollowerTableSet& followers = FollowersOf(s);
  const __m256i lfs = _mm256_set1_epi8(static_cast<char>(LF));
  const __m256i crs = _mm256_set1_epi8(static_cast<char>(CR));
  const __m256i escs = _mm256_set1_epi8(static_cast<char>(ESC));
  int64_t escBefore = CountOf(t, ESC);
  uint64_t crBefore = carry.PendingCr ? 1 : 0;
  // The CR-LF pairs in the low half, the followers other than ESC in the
  // high half: one register for both (a piece has fewer than 2^32 bytes).
  uint64_t tallies = 0;
  LineWalk lines{-carry.LineLength, counters.MinLineLength, counters.MaxLineLength};
  bool followsFirst = carry.PendingEsc;
  uint64_t carryIn = followsFirst ? 1 : 0;
  const uint8_t* end = p + words * 64;
  for (const uint8_t* q = p; q != end; q += 64) {
    __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
    __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 32));
    uint64_t lf = EqualMask64(lo, hi, lfs), cr = EqualMask64(lo, hi, crs);
    uint64_t em = EqualMask64(lo, hi, escs);
#pragma GCC unroll 4
    for (size_t i = 0; i < 64; i += 16) {
      uint64_t a, b;
      std::memcpy(&a, q + i, 8);
      std::memcpy(&b, q + i + 8, 8);
      CountWordPair(a, b, t);
    }
    tallies += static_cast<uint64_t>(__builtin_popcountll(PairedLf(lf, cr, crBefore)));
    WalkLineWord<true>(lines, lf, q - p);
    uint64_t others = FollowWord<UntestedFollowers>(q, em, 64, carryIn, followers);
    tallies += static_cast<uint64_t>(__builtin_popcountll(others)) << 32;
  }
  size_t done = words * 64;
  int64_t escCount = CountOf(t, ESC) - escBefore;
  auto otherFollowers = static_cast<int64_t>(tallies >> 32);
  bool pending = carryIn != 0;
  counters.EscFollowerCount[ESC] += EscPairs(escCount, followsFirst, otherFollowers, pending);
  counters.MinLineLength = lines.MinLength;
  counters.MaxLineLength = lines.MaxLength;
  counters.CrLfCount += static_cast<int64_t>(tallies & 0xffffffff);
  carry.LineLength = static_cast<int64_t>(done) - lines.LineStart;
  carry.PendingCr = p[done - 1] == CR;
  carry.PendingEsc = pending;
  return done;
}

// The fused pass pays on text: on a run of one byte value, of LF or of
// "ESC x" the separate passes are faster. The first bytes of the piece tell
// which kind it holds: some ESC, and neither ESC nor LF more than one byte
// in eight.
constexpr size_t SampleSize = 256;
constexpr int MostInSample = SampleSize / 8;

struct Sample {
  int LfCount = 0;
  int EscCount = 0;
};

QUILVEN_FUSED Sample SampleOf(const uint8_t* p) {
  const __m256i lfs = _mm256_set1_epi8(static_cast<char>(LF));
  const __m256i escs = _mm256_set1_epi8(static_cast<char>(ESC));
  Sample sample;
  for (size_t i = 0; i < SampleSize; i += 64) {
    __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
    sample.LfCount += __builtin_popcountll(EqualMask64(lo, hi, lfs));
    sample.EscCount += __builtin_popcountll(EqualMask64(lo, hi, escs));
  }
  return sample;
}

bool SuitsFusedPass(const Sample& sample) {
  return sample.EscCount > 0 && sample.EscCount <= MostInSample && sample.LfCount <= MostInSample;
}

// Up to one ESC in about 40 bytes: few followers a word.
constexpr int FewInSample = 6;
#endif

#if QUILVEN_X86_64 && !defined(QUILVEN_SSE2_ONLY)
// Where ESC are dense, the walks above cost a table increment a follower on
// top of the byte's own, and a mispredicted loop end in most words. With
// AVX2 alone there is no compression into lists as with AVX-512; instead a
// vector pass tags each byte with whether it is a follower, as an entry of
// two bytes (the byte's value, plus 256 for a follower), and a plain loop
// counts the entries into tables of 512: every byte costs one increment, as
// in a plain histogram. The entries of a stretch of words are tagged before
// they are counted, so that the loads of the count never wait on the stores
// of the vector pass.
constexpr size_t TaggedWords = 8;

// The 32 bits as 32 bytes of 0 or 1.
QUILVEN_FUSED inline __m256i FlagBytes(uint32_t bits) {
  const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1,  //
                                          2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
  const __m256i select = _mm256_set1_epi64x(static_cast<int64_t>(0x8040201008040201ull));
  __m256i spreadBits = _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(bits)), spread);
  return _mm256_min_epu8(_mm256_and_si256(spreadBits, select), _mm256_set1_epi8(1));
}

// The entries of 32 bytes, in an order of their own: a count does not care.
QUILVEN_FUSED inline void TagBytes(__m256i bytes, uint32_t follows, uint16_t* to) {
  __m256i flags = FlagBytes(follows);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_unpacklo_epi8(bytes, flags));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 16), _mm256_unpackhi_epi8(bytes, flags));
}

// One whole word: its masks, its LF counted, its 64 entries.
QUILVEN_FUSED inline void TagWord(const uint8_t* q, size_t k, uint64_t& carryIn, PieceMasks& masks,
                                  int64_t& lfCount, uint16_t* to) {
  __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
  __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 32));
  uint64_t lf = EqualMask64(lo, hi, _mm256_set1_epi8(static_cast<char>(LF)));
  uint64_t cr = EqualMask64(lo, hi, _mm256_set1_epi8(static_cast<char>(CR)));
  uint64_t esc = EqualMask64(lo, hi, _mm256_set1_epi8(static_cast<char>(ESC)));
  masks.Lf[k] = lf;
  masks.CrLfCount += __builtin_popcountll(PairedLf(lf, cr, masks.CrBefore));
  lfCount += __builtin_popcountll(lf);
  uint64_t follows = FollowerMaskPicked(esc, 64, carryIn);
  TagBytes(lo, static_cast<uint32_t>(follows), to);
  TagBytes(hi, static_cast<uint32_t>(follows >> 32), to + 32);
}

// The entries of a stretch, a multiple of 8 long, four to a load and taken
// apart by shifts: a load of its own for each would crowd the ports that the
// increments need.
QUILVEN_FUSED void CountEntries(const uint16_t* entries, size_t n, TaggedTableSet& t) {
  constexpr uint64_t Entry = 0x1ff;
  for (size_t i = 0; i < n; i += 8) {
    uint64_t a, b;
    std::memcpy(&a, entries + i, 8);
    std::memcpy(&b, entries + i + 4, 8);
    t[0][a & Entry]++;
    t[1][b & Entry]++;
    t[2][(a >> 16) & Entry]++;
    t[3][(b >> 16) & Entry]++;
    t[4][(a >> 32) & Entry]++;
    t[5][(b >> 32) & Entry]++;
    t[6][(a >> 48) & Entry]++;
    t[7][(b >> 48) & Entry]++;
  }
}

// Counts one piece as CountPiece does, every byte into Tagged.
QUILVEN_FUSED void CountPieceTagged(const uint8_t* p, size_t n, PieceState& s) {
  if (!s.TaggedUsed) {
    s.Tagged = TaggedTableSet{};
    s.TaggedUsed = true;
  }
  alignas(32) std::array<uint16_t, TaggedWords * 64> entries;
  PieceMasks masks;
  masks.CrBefore = s.Carry.PendingCr ? 1 : 0;
  uint64_t carryIn = s.Carry.PendingEsc ? 1 : 0;
  int64_t lfCount = 0;
  size_t whole = n / 64, words = (n + 63) / 64;
  for (size_t k = 0; k < whole; k += TaggedWords) {
    size_t stretch = std::min(TaggedWords, whole - k);
    for (size_t j = 0; j < stretch; ++j) {
      TagWord(p + (k + j) * 64, k + j, carryIn, masks, lfCount, entries.data() + j * 64);
    }
    CountEntries(entries.data(), stretch * 64, s.Tagged);
  }
  if (whole < words) {  // the last word, shorter: byte by byte
    size_t valid = n % 64;
    MaskPortably(p, n, whole, masks);
    lfCount += __builtin_popcountll(masks.Lf[whole]);
    uint64_t follows = FollowerMaskOf(masks.Esc[whole], valid, carryIn);
    const uint8_t* q = p + whole * 64;
    for (size_t j = 0; j < valid; ++j) s.Tagged[j % TaggedTables][q[j] | (follows >> j & 1) << 8]++;
  }
  FinishPiece(p, n, masks, words, lfCount, s);
  s.Carry.PendingEsc = carryIn != 0;
}

// More ESC than the fused pass takes.
bool SuitsDensePass(const Sample& sample) { return sample.EscCount > MostInSample; }
#endif

#if QUILVEN_X86_64_AVX512
#define QUILVEN_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi2,avx2,popcnt,bmi")))

// Where ESC are dense, the followers cost the walks above a table increment
// each on top of the byte's own. Here a vector pass splits the piece into
// two lists instead, the followers (found by FollowerMask) and the other
// bytes, and each list is counted once: every byte costs one increment, as
// in a plain histogram. The lists have room for a whole vector stored past
// their ends; a piece holds at most one follower in two bytes, and one more
// when its first byte follows an ESC before it.
struct SplitLists {
  std::array<uint8_t, PieceSize + 64> Others;
  std::array<uint8_t, PieceSize / 2 + 1 + 64> Followers;
};

struct SplitCursor {
  uint8_t* Others;
  uint8_t* Followers;
};

// One word of `valid` bytes, loaded with the bytes beyond them clear (none
// of them LF, CR or ESC): its LF mask, its CR-LF pairs and LF, and its bytes
// appended to the lists.
QUILVEN_AVX512 inline void SplitWord(__m512i bytes, size_t valid, size_t k, uint64_t& carryIn,
                                     PieceMasks& masks, int64_t& lfCount, SplitCursor& to) {
  uint64_t lf = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(static_cast<char>(LF)));
  uint64_t cr = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(static_cast<char>(CR)));
  uint64_t esc = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(static_cast<char>(ESC)));
  masks.Lf[k] = lf;
  masks.CrLfCount += __builtin_popcountll(PairedLf(lf, cr, masks.CrBefore));
  lfCount += __builtin_popcountll(lf);
  uint64_t follows = FollowerMaskPicked(esc, valid, carryIn);
  uint64_t others = ~follows & (valid < 64 ? ~(~uint64_t{0} << valid) : ~uint64_t{0});
  _mm512_storeu_si512(to.Followers, _mm512_maskz_compress_epi8(follows, bytes));
  _mm512_storeu_si512(to.Others, _mm512_maskz_compress_epi8(others, bytes));
  to.Followers += __builtin_popcountll(follows);
  to.Others += __builtin_popcountll(others);
}

// Counts one piece as CountPiece does, the followers into FollowerBytes.
QUILVEN_AVX512 void CountPieceSplit(const uint8_t* p, size_t n, PieceState& s) {
  if (!s.FollowerBytesUsed) {
    s.FollowerBytes = SubTableSet{};
    s.FollowerBytesUsed = true;
  }
  SplitLists lists;
  SplitCursor to{lists.Others.data(), lists.Followers.data()};
  PieceMasks masks;
  masks.CrBefore = s.Carry.PendingCr ? 1 : 0;
  uint64_t carryIn = s.Carry.PendingEsc ? 1 : 0;
  int64_t lfCount = 0;
  size_t whole = n / 64, words = (n + 63) / 64;
  for (size_t k = 0; k < whole; ++k) {
    __m512i bytes = _mm512_loadu_si512(p + k * 64);
    SplitWord(bytes, 64, k, carryIn, masks, lfCount, to);
  }
  if (whole < words) {
    size_t valid = n % 64;
    __m512i bytes = _mm512_maskz_loadu_epi8(~(~uint64_t{0} << valid), p + whole * 64);
    SplitWord(bytes, valid, whole, carryIn, masks, lfCount, to);
  }
  CountBytes(lists.Others.data(), static_cast<size_t>(to.Others - lists.Others.data()), s.Tables);
  CountBytes(lists.Followers.data(), static_cast<size_t>(to.Followers - lists.Followers.data()),
             s.FollowerBytes);
  FinishPiece(p, n, masks, words, lfCount, s);
  s.Carry.PendingEsc = carryIn != 0;
}
#endif

// Where the processor has AVX2: the fused pass where the piece suits it;
// where the piece is dense with ESC, the split pass where it has AVX-512 and
// the tagged pass where it has not. The separate passes elsewhere.
void CountPieceFast(const uint8_t* p, size_t n, PieceState& s) {
#if QUILVEN_X86_64_AVX512 && defined(QUILVEN_AVX512_ALWAYS)
  if (ProcessorHasAvx512Vbmi2()) return CountPieceSplit(p, n, s);
#endif
#if QUILVEN_X86_64 && !defined(QUILVEN_SSE2_ONLY) && defined(QUILVEN_TAGGED_ALWAYS)
  if (ProcessorHasAvx2()) return CountPieceTagged(p, n, s);
#endif
#if QUILVEN_X86_64 && !defined(QUILVEN_SSE2_ONLY)
  if (n >= SampleSize && ProcessorHasAvx2()) {
    Sample sample = SampleOf(p);
    if (SuitsDensePass(sample)) {
#if QUILVEN_X86_64_AVX512
      if (ProcessorHasAvx512Vbmi2()) return CountPieceSplit(p, n, s);
#endif
      return CountPieceTagged(p, n, s);
    }
    if (SuitsFusedPass(sample)) {
      size_t done = sample.EscCount <= FewInSample ? CountWordsFused<FewUntested>(p, n, s)
                                                   : CountWordsFused<ManyUntested>(p, n, s);
      if (done < n) CountPiece(p + done, n - done, s);
      return;
    }
  }
#endif
  CountPiece(p, n, s);
}

// The counts of the sub-tables into the counters, which holds them up to
// 2^32 - 1 each.
void AddTables(const PieceState& s) {
  AddSubTables(s.Tables, s.Counters.CharCount);
  if (s.FollowersUsed) AddFollowerTables(s.Followers, s.Counters.EscFollowerCount);
  if (s.FollowerBytesUsed) {
    CountSet followerBytes{};
    AddSubTables(s.FollowerBytes, followerBytes);
    for (size_t v = 0; v < 256; ++v) {
      s.Counters.CharCount[v] += followerBytes[v];
      s.Counters.EscFollowerCount[v] += followerBytes[v];
    }
  }
  if (s.TaggedUsed) {
    for (size_t v = 0; v < 256; ++v) {
      uint64_t others = 0, follows = 0;
      for (const auto& table : s.Tagged) {
        others += table[v];
        follows += table[256 + v];
      }
      s.Counters.CharCount[v] += static_cast<int64_t>(others + follows);
      s.Counters.EscFollowerCount[v] += static_cast<int64_t>(follows);
    }
  }
}

// Below this many bytes a block is counted a byte at a time: clearing the
// sub-tables and adding them up would cost more than the bytes. Most short
// files, and the first line of every range, are such blocks. The builds
// that force one pass send it every block.
#if defined(QUILVEN_AVX512_ALWAYS) || defined(QUILVEN_TAGGED_ALWAYS)
constexpr size_t SmallBlock = 1;  // none: CountBlock has done with empty ones
#else
constexpr size_t SmallBlock = 512;
#endif

void CountSmallBlock(const uint8_t* p, size_t n, CarryState& carry, CensusCounterSet& counters) {
  int64_t length = carry.LineLength;
  bool pendingCr = carry.PendingCr, pendingEsc = carry.PendingEsc;
  for (size_t i = 0; i < n; ++i) {
    uint8_t b = p[i];
    counters.CharCount[b]++;
    if (pendingEsc) {
      counters.EscFollowerCount[b]++;  // an ESC taken so leads nothing
      pendingEsc = false;
    } else {
      pendingEsc = b == ESC;
    }
    if (b == LF) {
      counters.CrLfCount += pendingCr ? 1 : 0;
      counters.MinLineLength = std::min(counters.MinLineLength, length);
      counters.MaxLineLength = std::max(counters.MaxLineLength, length);
      length = 0;
    } else {
      ++length;
    }
    pendingCr = b == CR;
  }
  carry.LineLength = length;
  carry.PendingCr = pendingCr;
  carry.PendingEsc = pendingEsc;
}

void CountInPieces(const uint8_t* p, size_t n, CarryState& carry, CensusCounterSet& counters) {
  // The 32-bit sub-table counters are emptied often enough never to overflow.
  constexpr size_t TablePieces = (size_t{1} << 30) / PieceSize;
  SubTableSet tables{};
  FollowerTableSet followers;  // these three cleared where first used
  SubTableSet followerBytes;
  TaggedTableSet tagged;
  PieceState state{carry, counters, tables, followers, followerBytes, tagged};
  for (size_t done = 0, pieces = 0; done < n; done += PieceSize) {
    CountPieceFast(p + done, std::min(PieceSize, n - done), state);
    if (++pieces % TablePieces == 0) {
      AddTables(state);
      tables = SubTableSet{};
      state.FollowersUsed = state.FollowerBytesUsed = state.TaggedUsed = false;
    }
  }
  AddTables(state);
}

}  // namespace

void CountBlock(std::span<const uint8_t> block, bool stopAtSub, CarryState& carry,
                CensusCounterSet& counters) {
  if (carry.Stopped || block.empty()) return;
  bool stops = false;
  block = UpToSubStop(block, stopAtSub, stops);
  if (block.size() < SmallBlock) {
    CountSmallBlock(block.data(), block.size(), carry, counters);
  } else {
    CountInPieces(block.data(), block.size(), carry, counters);
  }
  if (stops) {
    carry.Stopped = true;
    carry.PendingCr = carry.PendingEsc = false;
  }
}

}  // namespace engine
