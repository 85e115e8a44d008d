#include "engine/places.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#include "engine/counters.h"
#include "engine/utf8sequence.h"

#if defined(__x86_64__) && !defined(QUILVEN_PORTABLE_SCAN) && !defined(QUILVEN_SSE2_ONLY)
#include <immintrin.h>

#include "engine/processor.h"
#define QUILVEN_PLACES_X86 1
#endif

namespace engine {
namespace {

constexpr uint8_t HT = 9, VT = 11, FF = 12, Blank = 32, Del = 0x7F;

constexpr bool IsWhite(uint8_t b) { return b == Blank || b == HT || b == VT || b == FF; }
constexpr size_t Index(PlaceKind k) { return static_cast<size_t>(k); }
constexpr uint32_t KindBit(PlaceKind k) { return uint32_t{1} << Index(k); }
constexpr uint32_t AllKinds = (uint32_t{1} << PlaceKindCount) - 1;

bool Full(const PlaceScan& s, PlaceKind k) {
  return static_cast<int64_t>(s.Out.Found[Index(k)].size()) >= s.Out.Settings.Limit;
}

void Add(PlaceScan& s, PlaceKind k, const Place& p) {
  if (!Full(s, k)) s.Out.Found[Index(k)].push_back(p);
}

void Occurs(PlaceScan& s, PlaceKind k, const Place& p) {
  s.Out.Counted[Index(k)]++;
  Add(s, k, p);
}

Place LineStartAt(int64_t at, int64_t lines) { return {at, lines, 1, 1, 1, 0}; }

// The place of the byte at `at`, in the line in progress.
Place Here(const PlaceScan& s, int64_t at) {
  const OpenLine& l = s.Line;
  return {at, s.Lines, at - l.Start.Offset + 1, l.WellFormed && l.Need == 0 ? l.Chars + 1 : -1, 1,
          0};
}

void StartLine(PlaceScan& s, int64_t at) {
  s.Line = OpenLine{};
  s.Line.Handled = true;
  s.Line.Start = LineStartAt(at, s.Lines);
  s.InIndent = true;
  s.IndentRun = s.IndentBlankFirst = s.IndentHasHt = false;
}

void Utf8Fault(PlaceScan& s, Place p, int64_t length) {
  if (!s.Out.Settings.Utf8) return;
  p.Length = length;
  Add(s, PlaceKind::Utf8, p);
}

// The decoder of the line: a sequence cut short is a fault at its lead, a
// byte that begins nothing one at itself (as the verdict counts them).
void Decode(PlaceScan& s, uint8_t b, const Place& here) {
  OpenLine& l = s.Line;
  if (l.Need > 0) {
    if (b >= l.NextLow && b <= l.NextHigh) {
      l.NextLow = 0x80;
      l.NextHigh = 0xBF;
      if (--l.Need == 0) l.Chars++;
      return;
    }
    Utf8Fault(s, l.Sequence, here.Offset - l.Sequence.Offset);
    l.Need = 0;
    l.WellFormed = false;
  }
  LeadRule rule = RuleOf(b);
  if (rule.Length == 1) {
    l.Chars++;
  } else if (rule.Length == 0) {
    Utf8Fault(s, here, 1);
    l.WellFormed = false;
  } else {
    l.Need = static_cast<uint8_t>(rule.Length - 1);
    l.NextLow = rule.Low;
    l.NextHigh = rule.High;
    l.Sequence = here;
  }
}

// The line's length for the limit: characters where it is well-formed UTF-8.
int64_t MeasureOf(const OpenLine& l, int64_t end) {
  return l.WellFormed && l.Need == 0 ? l.Chars : end - l.Start.Offset;
}

void LongLineCheck(PlaceScan& s, int64_t end) {
  const OpenLine& l = s.Line;
  int64_t measure = MeasureOf(l, end);
  if (s.Out.Settings.MaxLine < 0 || measure <= s.Out.Settings.MaxLine) return;
  Place p = l.Start;
  p.Length = end - l.Start.Offset;
  p.Characters = measure;
  Occurs(s, PlaceKind::LongLine, p);
}

void EndLine(PlaceScan& s, int64_t at) {
  OpenLine& l = s.Line;
  if (l.Need > 0) {
    Utf8Fault(s, l.Sequence, at - l.Sequence.Offset);
    l.Need = 0;
    l.WellFormed = false;
  }
  LongLineCheck(s, at);
  if (s.Beyond) {
    // The lines ended inside the range are the census's; this one is its
    // own.
    int64_t length = at - l.Start.Offset;
    if (length > s.Out.Longest.Length) {
      s.Out.Longest = l.Start;
      s.Out.Longest.Length = length;
    }
    l.Ended = true;
    return;
  }
  s.Lines++;
  StartLine(s, at + 1);
}

void Indentation(PlaceScan& s, uint8_t b, const Place& here) {
  if (b == Blank || b == HT) {
    if (!s.IndentRun) s.IndentBlankFirst = b == Blank;
    s.IndentRun = true;
    if (b == HT && !s.IndentHasHt) {
      s.IndentHasHt = true;
      s.IndentHt = here;
    }
    return;
  }
  s.InIndent = false;
  // White space alone on a line is trailing, not indentation.
  if (!s.IndentRun || b == LF || b == CR) return;
  if (s.IndentBlankFirst) Occurs(s, PlaceKind::SpaceIndent, s.Line.Start);
  if (s.IndentHasHt) Occurs(s, PlaceKind::TabIndent, s.IndentHt);
}

// The exact step, one byte of a line the range holds.
void Step(PlaceScan& s, uint8_t b) {
  OpenLine& l = s.Line;
  int64_t at = s.At;
  Place here = Here(s, at);
  if (b == 0) {
    Add(s, PlaceKind::Nul, here);
  } else if (b == ESC) {
    Add(s, PlaceKind::Esc, here);
  } else if (b == SUB) {
    Add(s, PlaceKind::Sub, here);
  } else if (b >= 0x80) {
    Add(s, PlaceKind::High, here);
  } else if ((b < 0x20 && b != HT && b != LF && b != CR) || b == Del) {
    Add(s, PlaceKind::Control, here);
  }
  if (l.PendingCr) {
    if (b == LF) {
      Place p = l.Cr;
      p.Length = 2;
      Add(s, PlaceKind::CrLf, p);
    } else {
      Add(s, PlaceKind::LoneCr, l.Cr);
    }
  } else if (b == LF) {
    Add(s, PlaceKind::LoneLf, here);
  }
  l.PendingCr = b == CR;
  if (b == CR) l.Cr = here;
  if (IsWhite(b)) {
    if (!l.White) {
      l.White = true;
      l.WhiteStart = here;
    }
  } else {
    if (l.White && (b == LF || b == CR)) {
      Place p = l.WhiteStart;
      p.Length = at - p.Offset;
      Occurs(s, PlaceKind::TrailingBlank, p);
    }
    l.White = false;
  }
  if (s.InIndent) Indentation(s, b, here);
  s.At = at + 1;
  if (b == LF) {
    EndLine(s, at);
  } else {
    Decode(s, b, here);
  }
}

// What Decode does with a byte above 127 where no UTF-8 fault is wanted.
void QuietHighByte(PlaceScan& s, uint8_t b) {
  OpenLine& l = s.Line;
  if (l.Need > 0) {
    if (b >= l.NextLow && b <= l.NextHigh) {
      l.NextLow = 0x80;
      l.NextHigh = 0xBF;
      if (--l.Need == 0) l.Chars++;
      return;
    }
    l.Need = 0;
    l.WellFormed = false;
  }
  LeadRule rule = RuleOf(b);
  if (rule.Length == 0) {
    l.WellFormed = false;
    return;
  }
  l.Sequence = Here(s, s.At);
  l.Need = static_cast<uint8_t>(rule.Length - 1);
  l.NextLow = rule.Low;
  l.NextHigh = rule.High;
}

// Step over bytes. A printable ASCII byte past the line's leading white
// space, with no CR before it and no UTF-8 sequence open, is none of the
// kinds: it only moves the column on and ends a run of white space, so it
// is taken here without Step's bookkeeping. The chunks that fail the
// vector tests are mostly such bytes around the few that matter.
// So is a byte above 127 there once no place of such bytes is wanted: it
// only moves the line's decoder on.
void StepBytes(PlaceScan& s, const uint8_t* p, size_t n) {
  OpenLine& l = s.Line;
  bool highQuiet = Full(s, PlaceKind::High) && (!s.Out.Settings.Utf8 || Full(s, PlaceKind::Utf8));
  for (size_t k = 0; k < n && !l.Ended; ++k) {
    uint8_t b = p[k];
    if (l.PendingCr || s.InIndent) {
      Step(s, b);
    } else if (b > Blank && b < Del && l.Need == 0) {
      l.White = false;
      l.Chars++;
      s.At++;
    } else if (b >= 0x80 && highQuiet) {
      l.White = false;
      QuietHighByte(s, b);
      s.At++;
    } else {
      Step(s, b);
    }
  }
}

// ---------------------------------------------------------------------------
// The quiet chunks: 64 bytes of plain ASCII text (printable, blanks, LF)
// with no blank beside an LF and nothing pending change the state in a few
// bit operations, and a run of them at once; every other chunk goes through
// Step.

constexpr size_t ChunkSize = 64;
constexpr size_t BatchChunks = 64;  // masks made a batch at a time

struct ChunkMasks {
  uint64_t Lf = 0, Blank = 0, Special = 0;
  uint64_t Lines = 0;  // its LFs
};

struct Batch {
  std::array<ChunkMasks, BatchChunks> Masks;
  // Bit c: chunk c holds no special byte and no blank beside an LF, also
  // across the edge from chunk c - 1 (for chunk 0 the state tells).
  uint64_t Plain = 0;
};

// A blank beside an LF: before it, after it, or so across from the chunk
// before.
inline uint64_t Beside(const ChunkMasks& m, uint64_t lastLf, uint64_t lastBlank) {
  return (m.Blank & (m.Lf >> 1)) | (m.Blank & (m.Lf << 1)) | (m.Lf & lastBlank >> 63) |
         (m.Blank & lastLf >> 63);
}

// Special: what Step must see. HT, VT, FF, CR and bytes above 127 always;
// NUL, the other controls, ESC, SUB and DEL while their places are wanted.
void PortableMasks(const uint8_t* p, size_t chunks, bool kinds, ChunkMasks* out) {
  for (size_t c = 0; c < chunks; ++c) {
    ChunkMasks m;
    for (size_t i = 0; i < ChunkSize; ++i) {
      uint8_t b = p[c * ChunkSize + i];
      uint64_t bit = uint64_t{1} << i;
      if (b == LF) {
        m.Lf |= bit;
        m.Lines++;
      }
      if (b == Blank) m.Blank |= bit;
      bool always = b >= 0x80 || (b >= HT && b <= CR && b != LF);
      bool kind = (b < 0x20 && !(b >= HT && b <= CR)) || b == Del;
      if (always || (kinds && kind)) m.Special |= bit;
    }
    out[c] = m;
  }
}

#if QUILVEN_PLACES_X86
__attribute__((target("avx2"))) inline uint32_t SpecialOf(__m256i v, __m256i lf, bool kinds) {
  if (kinds) {
    // Signed, below 20h: the controls and the bytes above 127; and DEL.
    __m256i low = _mm256_cmpgt_epi8(_mm256_set1_epi8(0x20), v);
    __m256i del = _mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(Del)));
    return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(_mm256_andnot_si256(lf, low), del)));
  }
  // 09h..0Dh but LF, and the top bit: the bytes always wanted.
  __m256i from9 = _mm256_sub_epi8(v, _mm256_set1_epi8(9));
  __m256i ws = _mm256_cmpeq_epi8(_mm256_min_epu8(from9, _mm256_set1_epi8(4)), from9);
  return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(_mm256_andnot_si256(lf, ws), v)));
}

__attribute__((target("avx2,popcnt"))) uint64_t Avx2Batch(const uint8_t* p, size_t chunks,
                                                          bool kinds, ChunkMasks* out) {
  const __m256i lfs = _mm256_set1_epi8(LF), blanks = _mm256_set1_epi8(Blank);
  uint64_t plain = 0, lastLf = 0, lastBlank = 0;
  for (size_t c = 0; c < chunks; ++c) {
    const uint8_t* q = p + c * ChunkSize;
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 32));
    __m256i lfa = _mm256_cmpeq_epi8(a, lfs), lfb = _mm256_cmpeq_epi8(b, lfs);
    ChunkMasks m;
    m.Lf = static_cast<uint32_t>(_mm256_movemask_epi8(lfa)) |
           uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(lfb))} << 32;
    m.Blank = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, blanks))) |
              uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, blanks)))}
                  << 32;
    m.Special = SpecialOf(a, lfa, kinds) | uint64_t{SpecialOf(b, lfb, kinds)} << 32;
    m.Lines = static_cast<uint64_t>(_mm_popcnt_u64(m.Lf));
    out[c] = m;
    plain |= uint64_t{(m.Special | Beside(m, lastLf, lastBlank)) == 0} << c;
    lastLf = m.Lf;
    lastBlank = m.Blank;
  }
  return plain;
}

// The plain chunks alone, for a scan that wants nothing of their LFs: with
// the byte after each chunk loaded beside it, a blank next to an LF is a
// pair whose XOR and sum are both 2Ah (any other such pair holds a control
// byte, special anyway). Reads one byte past the last chunk.
__attribute__((target("avx2"))) inline __m256i Unplain(__m256i v, __m256i next) {
  const __m256i pair = _mm256_set1_epi8(0x2A);
  // Signed, v + 1 below 21h: the controls, DEL and every byte above 127;
  // LF is taken out again.
  __m256i low = _mm256_cmpgt_epi8(_mm256_set1_epi8(0x21), _mm256_add_epi8(v, _mm256_set1_epi8(1)));
  __m256i special = _mm256_andnot_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(LF)), low);
  __m256i beside = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_xor_si256(v, next), pair),
                                    _mm256_cmpeq_epi8(_mm256_add_epi8(v, next), pair));
  return _mm256_or_si256(special, beside);
}

__attribute__((target("avx2"))) inline __m256i Beside(__m256i v, __m256i next) {
  const __m256i pair = _mm256_set1_epi8(0x2A);
  return _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_xor_si256(v, next), pair),
                          _mm256_cmpeq_epi8(_mm256_add_epi8(v, next), pair));
}

// special: the bytes may hold special ones (the census says where not).
template <bool Special>
__attribute__((target("avx2"))) uint64_t Avx2Plain(const uint8_t* p, size_t chunks) {
  uint64_t plain = 0;
  for (size_t c = 0; c < chunks; ++c) {
    const auto* q = reinterpret_cast<const __m256i*>(p + c * ChunkSize);
    const auto* next = reinterpret_cast<const __m256i*>(p + c * ChunkSize + 1);
    __m256i a = _mm256_loadu_si256(q), b = _mm256_loadu_si256(q + 1);
    __m256i an = _mm256_loadu_si256(next), bn = _mm256_loadu_si256(next + 1);
    __m256i bad = Special ? _mm256_or_si256(Unplain(a, an), Unplain(b, bn))
                          : _mm256_or_si256(Beside(a, an), Beside(b, bn));
    plain |= uint64_t{_mm256_testz_si256(bad, bad) != 0} << c;
  }
  return plain;
}

// The plain chunks of p[0, chunks * 64), of the `size` bytes there. The
// last chunk of the bytes is judged with a neutral byte after it: what
// follows is judged from the state when it comes.
uint64_t PlainChunks(const uint8_t* p, size_t chunks, size_t size, bool special) {
  auto plainOf = special ? Avx2Plain<true> : Avx2Plain<false>;
  if (chunks * ChunkSize < size) return plainOf(p, chunks);
  uint64_t plain = plainOf(p, chunks - 1);
  std::array<uint8_t, ChunkSize + 1> last;
  std::memcpy(last.data(), p + (chunks - 1) * ChunkSize, ChunkSize);
  last[ChunkSize] = 'x';
  return plain | plainOf(last.data(), 1) << (chunks - 1);
}

// The chunks of text with CR, HT, controls or bytes above 127: quiet where
// nothing in them is wanted. What is wanted is said per batch.
struct Wants {
  bool High = false;  // bytes above 127 (their places, or the UTF-8 faults')
  bool CrLf = false, LoneCr = false, LoneLf = false;
  // The wanted bytes by their nibbles: a byte is wanted where the entry of
  // its low nibble and that of its high nibble share a bit.
  std::array<uint8_t, 16> Low{}, High4{};
  // Any byte wanted by the tables; once none is (the first of each kind
  // found), the tables are not looked up.
  bool Bytes = false;
};

struct RichMasks {
  uint64_t Lf = 0, White = 0, High = 0;
};

__attribute__((target("avx2"))) inline __m256i Equal(__m256i a, uint8_t b) {
  return _mm256_cmpeq_epi8(a, _mm256_set1_epi8(static_cast<char>(b)));
}

template <bool Bytes>
__attribute__((target("avx2"))) inline uint32_t RichBad(__m256i v, __m256i next, const Wants& w,
                                                        __m256i lowTable, __m256i highTable,
                                                        uint32_t& lf, uint32_t& white,
                                                        uint32_t& high) {
  __m256i l = Equal(v, LF), c = Equal(v, CR), nl = Equal(next, LF), nc = Equal(next, CR);
  __m256i ht = Equal(v, HT);
  __m256i from11 = _mm256_sub_epi8(v, _mm256_set1_epi8(VT));
  __m256i vtff = _mm256_cmpeq_epi8(_mm256_min_epu8(from11, _mm256_set1_epi8(1)), from11);
  __m256i ws = _mm256_or_si256(_mm256_or_si256(Equal(v, Blank), ht), vtff);
  __m256i nextIndent = _mm256_or_si256(Equal(next, Blank), Equal(next, HT));
  // A blank before a line end, an indented line.
  __m256i bad = _mm256_or_si256(_mm256_and_si256(ws, _mm256_or_si256(nl, nc)),
                                _mm256_and_si256(l, nextIndent));
  lf = static_cast<uint32_t>(_mm256_movemask_epi8(l));
  white = static_cast<uint32_t>(_mm256_movemask_epi8(ws));
  high = static_cast<uint32_t>(_mm256_movemask_epi8(v));
  if (w.LoneCr) bad = _mm256_or_si256(bad, _mm256_andnot_si256(nl, c));
  if (w.CrLf) bad = _mm256_or_si256(bad, c);
  if (Bytes) {
    __m256i nibble = _mm256_set1_epi8(0x0F);
    __m256i byLow = _mm256_shuffle_epi8(lowTable, _mm256_and_si256(v, nibble));
    __m256i byHigh =
        _mm256_shuffle_epi8(highTable, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
    __m256i wanted = _mm256_and_si256(byLow, byHigh);
    bad = _mm256_or_si256(bad, _mm256_andnot_si256(Equal(wanted, 0), _mm256_set1_epi8(-1)));
  }
  uint32_t result = static_cast<uint32_t>(_mm256_movemask_epi8(bad));
  if (w.LoneLf) {
    // An LF after anything but CR, seen from the byte before it (an LF that
    // begins the chunk is judged by the state the chunk before leaves).
    result |= static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_andnot_si256(c, nl)));
  }
  return result;
}

template <bool Bytes>
__attribute__((target("avx2"))) uint64_t Avx2Rich(const uint8_t* p, size_t chunks, const Wants& w,
                                                  RichMasks* out) {
  const __m256i lowTable = _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(w.Low.data())));
  const __m256i highTable = _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(w.High4.data())));
  uint64_t plain = 0;
  for (size_t c = 0; c < chunks; ++c) {
    const auto* q = reinterpret_cast<const __m256i*>(p + c * ChunkSize);
    const auto* next = reinterpret_cast<const __m256i*>(p + c * ChunkSize + 1);
    uint32_t lf0, lf1, white0, white1, high0, high1;
    uint32_t bad0 = RichBad<Bytes>(_mm256_loadu_si256(q), _mm256_loadu_si256(next), w, lowTable,
                            highTable, lf0, white0, high0);
    uint32_t bad1 = RichBad<Bytes>(_mm256_loadu_si256(q + 1), _mm256_loadu_si256(next + 1), w, lowTable,
                            highTable, lf1, white1, high1);
    uint64_t bad = bad0 | uint64_t{bad1} << 32;
    out[c] = {lf0 | uint64_t{lf1} << 32, white0 | uint64_t{white1} << 32,
              high0 | uint64_t{high1} << 32};
    plain |= uint64_t{bad == 0} << c;
  }
  return plain;
}

uint64_t RichChunks(const uint8_t* p, size_t chunks, size_t size, const Wants& w, RichMasks* out) {
  auto richOf = w.Bytes ? Avx2Rich<true> : Avx2Rich<false>;
  if (chunks * ChunkSize < size) return richOf(p, chunks, w, out);
  uint64_t plain = richOf(p, chunks - 1, w, out);
  std::array<uint8_t, ChunkSize + 1> last;
  std::memcpy(last.data(), p + (chunks - 1) * ChunkSize, ChunkSize);
  last[ChunkSize] = 'x';
  return plain | richOf(last.data(), 1, w, out + chunks - 1) << (chunks - 1);
}
#endif

void MakeBatch(const uint8_t* p, size_t chunks, bool kinds, Batch& batch) {
#if QUILVEN_PLACES_X86
  if (ProcessorHasAvx2()) {
    batch.Plain = Avx2Batch(p, chunks, kinds, batch.Masks.data());
    return;
  }
#endif
  PortableMasks(p, chunks, kinds, batch.Masks.data());
  uint64_t plain = 0, lastLf = 0, lastBlank = 0;
  for (size_t c = 0; c < chunks; ++c) {
    const ChunkMasks& m = batch.Masks[c];
    plain |= uint64_t{(m.Special | Beside(m, lastLf, lastBlank)) == 0} << c;
    lastLf = m.Lf;
    lastBlank = m.Blank;
  }
  batch.Plain = plain;
}

// Whether the scan's state lets a plain chunk pass quietly.
bool EntersQuietly(const PlaceScan& s, const ChunkMasks& m) {
  const OpenLine& l = s.Line;
  if (l.PendingCr || l.Need != 0) return false;
  if (s.InIndent && (s.IndentRun || (m.Blank & 1))) return false;
  if (l.White && (m.Lf & 1)) return false;
  if (m.Lf == 0) return true;
  if (s.Beyond || !Full(s, PlaceKind::LoneLf)) return false;
  int64_t limit = s.Out.Settings.MaxLine;
  if (limit >= 0) {
    int64_t first = std::countr_zero(m.Lf);
    int64_t measure = l.WellFormed ? l.Chars + first : s.At + first - l.Start.Offset;
    // The lines between two LFs of the chunk are shorter than 63 bytes.
    if (measure > limit || (limit < 62 && m.Lines > 1)) return false;
  }
  return true;
}

// Whether a run of plain chunks may pass at once: nothing is wanted of
// their LFs.
bool RunsQuietly(const PlaceScan& s) {
  return !s.Beyond && s.Out.Settings.MaxLine < 0 && Full(s, PlaceKind::LoneLf);
}

// What Step would leave after `run` quiet chunks.
void SkipQuietChunks(PlaceScan& s, const ChunkMasks* m, size_t run) {
  OpenLine& l = s.Line;
  int64_t base = s.At, end = base + static_cast<int64_t>(run * ChunkSize);
  size_t lastWithLf = run;
  for (size_t k = 0; k < run; ++k) {
    s.Lines += static_cast<int64_t>(m[k].Lines);
    if (m[k].Lf != 0) lastWithLf = k;
  }
  if (lastWithLf < run) {
    // A new line of plain ASCII so far: what StartLine sets, field by field
    // (the whole line state is large to clear every 64 bytes).
    int64_t start = base + static_cast<int64_t>(lastWithLf * ChunkSize) + 64 -
                    std::countl_zero(m[lastWithLf].Lf);
    l.Start = LineStartAt(start, s.Lines);
    l.WellFormed = true;
    l.Chars = end - start;
    s.InIndent = start == end;
    s.IndentRun = s.IndentBlankFirst = s.IndentHasHt = false;
  } else {
    l.Chars += end - base;
    s.InIndent = false;
  }
  if (m[run - 1].Blank >> 63) {
    int64_t blanks = 0;
    size_t k = run;
    while (k > 0) {
      int ones = std::countl_one(m[k - 1].Blank);
      blanks += ones;
      if (ones < 64) break;
      --k;
    }
    if (k > 0 || !l.White) {
      int64_t at = end - blanks;
      l.White = true;
      l.WhiteStart = {at, s.Lines, at - l.Start.Offset + 1,
                      l.WellFormed ? l.Chars - blanks + 1 : -1, 1, 0};
    }
  } else {
    l.White = false;
  }
  s.At = end;
}

bool WantsKinds(const PlaceScan& s) {
  return !Full(s, PlaceKind::Nul) || !Full(s, PlaceKind::Control) || !Full(s, PlaceKind::Esc) ||
         !Full(s, PlaceKind::Sub);
}

#if QUILVEN_PLACES_X86
__attribute__((target("avx2,bmi"))) const uint8_t* LastLf(const uint8_t* p, size_t n) {
  const __m256i lfs = _mm256_set1_epi8(LF);
  size_t k = n;
  for (; k >= 32; k -= 32) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k - 32));
    auto lf = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, lfs)));
    if (lf != 0) return p + k - 32 + (31 - std::countl_zero(lf));
  }
  for (; k > 0; --k) {
    if (p[k - 1] == LF) return p + k - 1;
  }
  return nullptr;
}

// What Step would leave after the plain bytes p[0, length), which hold no
// special byte and no blank beside an LF, entered quietly; s.Lines is left
// for the caller to bring up to date.
void SkipPlainRun(PlaceScan& s, const uint8_t* p, size_t length) {
  OpenLine& l = s.Line;
  int64_t base = s.At, end = base + static_cast<int64_t>(length);
  const uint8_t* lf = LastLf(p, length);
  if (lf != nullptr) {
    int64_t start = base + (lf - p) + 1;
    l.Start.Offset = start;
    l.WellFormed = true;
    l.Chars = end - start;
    s.InIndent = start == end;
    s.IndentRun = s.IndentBlankFirst = s.IndentHasHt = false;
  } else {
    l.Chars += end - base;
    s.InIndent = false;
  }
  size_t k = length;
  while (k > 0 && p[k - 1] == Blank) --k;
  if (k < length) {
    if (k > 0 || !l.White) {
      int64_t at = base + static_cast<int64_t>(k);
      l.White = true;
      l.WhiteStart = {at, 0, at - l.Start.Offset + 1,
                      l.WellFormed ? l.Chars - static_cast<int64_t>(length - k) + 1 : -1, 1, 0};
    }
  } else {
    l.White = false;
  }
  s.At = end;
}

__attribute__((target("avx2,popcnt"))) int64_t Avx2CountLf(const uint8_t* p, size_t n, size_t& i) {
  int64_t count = 0;
  const __m256i lfs = _mm256_set1_epi8(LF);
  for (; i + 32 <= n; i += 32) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    count += _mm_popcnt_u32(static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, lfs))));
  }
  return count;
}
#endif

int64_t CountLf(const uint8_t* p, size_t n) {
  int64_t count = 0;
  size_t i = 0;
#if QUILVEN_PLACES_X86
  if (ProcessorHasAvx2()) count = Avx2CountLf(p, n, i);
#endif
  for (; i < n; ++i) count += p[i] == LF;
  return count;
}

// The lines up to At, after plain runs left them behind: counted, or the
// census's count where it is known.
void CatchUpLines(PlaceScan& s, int64_t lines) {
  s.Lines = lines;
  s.Line.Start.Line = lines;
  s.Line.WhiteStart.Line = lines;
  s.Line.Cr.Line = lines;
}

#if QUILVEN_PLACES_X86
// present: the kinds that may occur in the bytes scanned (bit by PlaceKind).
Wants WantsOf(const PlaceScan& s, uint32_t present) {
  auto wanted = [&](PlaceKind k) { return (present >> Index(k) & 1) && !Full(s, k); };
  Wants w;
  w.High = (present >> Index(PlaceKind::High) & 1) &&
           (!Full(s, PlaceKind::High) || (s.Out.Settings.Utf8 && !Full(s, PlaceKind::Utf8)));
  w.CrLf = wanted(PlaceKind::CrLf);
  w.LoneCr = wanted(PlaceKind::LoneCr);
  w.LoneLf = wanted(PlaceKind::LoneLf);
  // High nibbles 0, 1, 7 and 8..F each have a bit.
  w.High4[0] = 1;
  w.High4[1] = 2;
  w.High4[7] = 4;
  for (size_t h = 8; h < 16; ++h) w.High4[h] = 8;
  auto want = [&](uint8_t b) { w.Low[b & 15] |= w.High4[b >> 4]; };
  if (wanted(PlaceKind::Nul)) want(0);
  if (wanted(PlaceKind::Esc)) want(ESC);
  if (wanted(PlaceKind::Sub)) want(SUB);
  if (wanted(PlaceKind::Control)) {
    for (uint8_t b = 1; b < 0x20; ++b) {
      if (b != HT && b != LF && b != CR && b != ESC && b != SUB) want(b);
    }
    want(Del);
  }
  if (w.High) {
    for (size_t l = 0; l < 16; ++l) w.Low[l] |= 8;
  }
  w.Bytes = std::any_of(w.Low.begin(), w.Low.end(), [](uint8_t bits) { return bits != 0; });
  return w;
}

// The first byte above 127 of the line in progress at the chunk's end, where
// the line was well-formed before it: a lead byte there needs the decoder.
bool NeedsDecoder(const OpenLine& l, const uint8_t* p, const RichMasks& m) {
  uint64_t high = m.High;
  size_t from = 0;
  if (m.Lf != 0) {
    from = static_cast<size_t>(64 - std::countl_zero(m.Lf));
    high = from == 64 ? 0 : high >> from;
  } else if (!l.WellFormed) {
    return false;
  }
  if (high == 0) return false;
  // An ill-formed sequence there ends the line's characters; one that may
  // go on past the chunk, or a well-formed one, needs the decoder.
  size_t first = from + static_cast<size_t>(std::countr_zero(high));
  std::string_view chunk(reinterpret_cast<const char*>(p), ChunkSize);
  Utf8Sequence q = SequenceAt(chunk, first);
  return q.WellFormed || first + q.Length == ChunkSize;
}

bool EntersRich(const PlaceScan& s, const uint8_t* p, const RichMasks& m, const Wants& w) {
  const OpenLine& l = s.Line;
  if (l.Need != 0) return false;
  if (l.PendingCr && (p[0] != LF || w.CrLf)) return false;
  if (!l.PendingCr && p[0] == LF && w.LoneLf) return false;
  if (s.InIndent && (s.IndentRun || p[0] == Blank || p[0] == HT)) return false;
  if (l.White && (p[0] == LF || p[0] == CR)) return false;
  return !NeedsDecoder(l, p, m);
}

// What Step would leave after a quiet chunk of such text; s.Lines is left
// behind, as after a plain run.
void SkipRichChunk(PlaceScan& s, const uint8_t* p, const RichMasks& m) {
  OpenLine& l = s.Line;
  int64_t base = s.At, end = base + 64;
  if (m.Lf != 0) {
    int after = 64 - std::countl_zero(m.Lf);
    l.Start.Offset = base + after;
    l.WellFormed = after == 64 || (m.High >> after) == 0;
    l.Chars = 64 - after;
    s.InIndent = after == 64;
    s.IndentRun = s.IndentBlankFirst = s.IndentHasHt = false;
  } else {
    // A byte above 127 here begins nothing: the line is not UTF-8.
    if (m.High != 0) l.WellFormed = false;
    l.Chars += 64;
    s.InIndent = false;
  }
  l.Need = 0;
  auto placeAt = [&](int64_t at) {
    return Place{at, 0, at - l.Start.Offset + 1, l.WellFormed ? l.Chars - (end - at) + 1 : -1, 1, 0};
  };
  l.PendingCr = p[63] == CR;
  if (l.PendingCr) l.Cr = placeAt(end - 1);
  if (m.White >> 63) {
    int run = std::countl_one(m.White);
    if (run < 64 || !l.White) {
      l.White = true;
      l.WhiteStart = placeAt(end - run);
    }
  } else {
    l.White = false;
  }
  s.At = end;
}
#endif

// censusLines: the range's LFs up to the end of bytes, or -1 where unknown;
// special: the bytes may hold a special byte.
// present: the kinds of byte the bytes may hold (bit by PlaceKind, as the
// census's counts say); a CR pending before them may begin either kind of
// line end.
void ScanBody(PlaceScan& s, std::span<const uint8_t> bytes, int64_t censusLines, bool special,
              uint32_t present) {
  if (s.Line.PendingCr) present |= KindBit(PlaceKind::CrLf) | KindBit(PlaceKind::LoneCr);
  const uint8_t* p = bytes.data();
  size_t n = bytes.size(), i = 0;
#if !QUILVEN_PLACES_X86
  (void)special;
  (void)present;
#endif
  size_t exact = 0;  // s.Lines counts the LFs before p + exact
  bool behind = false;
  auto catchUp = [&]() {
    if (behind) CatchUpLines(s, s.Lines + CountLf(p + exact, i - exact));
    behind = false;
  };
  Batch batch;
  while (n - i >= ChunkSize && !s.Line.Ended) {
#if QUILVEN_PLACES_X86
    if (!s.Beyond && s.Out.Settings.MaxLine < 0 && (special || !Full(s, PlaceKind::LoneLf)) &&
        ProcessorHasAvx2()) {
      size_t chunks = std::min(BatchChunks, (n - i) / ChunkSize);
      std::array<RichMasks, BatchChunks> masks;
      Wants wants = WantsOf(s, present);
      uint64_t quiet = RichChunks(p + i, chunks, n - i, wants, masks.data());
      for (size_t c = 0; c < chunks && !s.Line.Ended; ++c, i += ChunkSize) {
        if ((quiet >> c & 1) && EntersRich(s, p + i, masks[c], wants)) {
          if (!behind) exact = i;
          behind = true;
          SkipRichChunk(s, p + i, masks[c]);
        } else {
          catchUp();
          StepBytes(s, p + i, ChunkSize);
          // What is wanted may have been found.
          wants = WantsOf(s, present);
        }
      }
      continue;
    }
    if (RunsQuietly(s) && ProcessorHasAvx2()) {
      size_t chunks = std::min(BatchChunks, (n - i) / ChunkSize);
      uint64_t plain = PlainChunks(p + i, chunks, n - i, false);
      for (size_t c = 0; c < chunks && !s.Line.Ended;) {
        const OpenLine& l = s.Line;
        bool enters = !l.PendingCr && l.Need == 0 &&
                      !(s.InIndent && (s.IndentRun || p[i] == Blank)) && !(l.White && p[i] == LF);
        if ((plain >> c & 1) && enters) {
          size_t run = std::min<size_t>(chunks - c, std::countr_one(plain >> c));
          if (!behind) exact = i;
          behind = true;
          SkipPlainRun(s, p + i, run * ChunkSize);
          c += run;
          i += run * ChunkSize;
        } else {
          catchUp();
          StepBytes(s, p + i, ChunkSize);
          ++c;
          i += ChunkSize;
        }
      }
      continue;
    }
#endif
    catchUp();
    size_t chunks = std::min(BatchChunks, (n - i) / ChunkSize);
    MakeBatch(p + i, chunks, WantsKinds(s), batch);
    for (size_t c = 0; c < chunks && !s.Line.Ended;) {
      if ((batch.Plain >> c & 1) && EntersQuietly(s, batch.Masks[c])) {
        size_t run = RunsQuietly(s) ? std::min<size_t>(chunks - c, std::countr_one(batch.Plain >> c)) : 1;
        SkipQuietChunks(s, batch.Masks.data() + c, run);
        c += run;
        i += run * ChunkSize;
      } else {
        StepBytes(s, p + i, ChunkSize);
        ++c;
        i += ChunkSize;
      }
    }
  }
  if (behind && censusLines >= 0) {
    // The census counted them already.
    CatchUpLines(s, censusLines - CountLf(p + i, n - i));
    behind = false;
  }
  catchUp();
  StepBytes(s, p + i, n - i);
}

// A line that ends at `at` and began at `start`: the longest so far?
inline void LongestCandidate(PlaceScan& s, int64_t start, int64_t at, int64_t lines) {
  if (start >= 0 && at - start > s.Out.Longest.Length) {
    s.Out.Longest = LineStartAt(start, lines);
    s.Out.Longest.Length = at - start;
  }
}

#if QUILVEN_PLACES_X86
// The LFs 32 bytes at a time: where the longest line so far is 32 bytes or
// more, only the first LF of a block can end a longer line.
__attribute__((target("avx2,popcnt,bmi"))) size_t Avx2FindLongest(PlaceScan& s, const uint8_t* p,
                                                                 size_t n, int64_t& start,
                                                                 int64_t& lines) {
  const __m256i lfs = _mm256_set1_epi8(LF);
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    auto mask = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, lfs)));
    if (mask == 0) continue;
    int64_t base = s.At + static_cast<int64_t>(i);
    if (s.Out.Longest.Length >= 32) {
      LongestCandidate(s, start, base + std::countr_zero(mask), lines);
      lines += _mm_popcnt_u32(mask);
      start = base + 32 - std::countl_zero(mask);
      continue;
    }
    for (; mask != 0; mask &= mask - 1) {
      int64_t at = base + std::countr_zero(mask);
      LongestCandidate(s, start, at, lines);
      lines++;
      start = at + 1;
    }
  }
  return i;
}
#endif

// Where the census found a longer line than before (or in the first line of
// the input), the first line of that length.
void FindLongest(PlaceScan& s, std::span<const uint8_t> bytes) {
  int64_t start = s.Active ? s.Line.Start.Offset : -1;
  int64_t lines = s.Lines;
  const uint8_t* p = bytes.data();
  size_t n = bytes.size(), i = 0;
#if QUILVEN_PLACES_X86
  if (ProcessorHasAvx2()) i = Avx2FindLongest(s, p, n, start, lines);
#endif
  while (i < n) {
    const void* lf = std::memchr(p + i, LF, n - i);
    if (lf == nullptr) break;
    size_t j = static_cast<size_t>(static_cast<const uint8_t*>(lf) - p);
    int64_t at = s.At + static_cast<int64_t>(j);
    LongestCandidate(s, start, at, lines);
    lines++;
    start = at + 1;
    i = j + 1;
  }
}

// The bytes the quiet chunks must not hold, as the census counts them: all
// but LF and 20h..7Eh.
// The census's counts of the kinds of byte whose places the vector tests
// look for, in the order of PresentKinds.
std::array<int64_t, 7> KindCounts(const std::array<int64_t, 256>& c) {
  int64_t control = c[Del], high = 0;
  for (size_t b = 1; b < 0x20; ++b) {
    if (b != HT && b != LF && b != CR && b != ESC && b != SUB) control += c[b];
  }
  for (size_t b = 0x80; b < 0x100; ++b) high += c[b];
  return {c[0], control, c[ESC], c[SUB], high, c[CR], c[LF]};
}

// The kinds that may occur where the counts moved from before to now.
uint32_t PresentKinds(const std::array<int64_t, 7>& before, const std::array<int64_t, 7>& now) {
  constexpr std::array<uint32_t, 7> bits{
      KindBit(PlaceKind::Nul),  KindBit(PlaceKind::Control), KindBit(PlaceKind::Esc),
      KindBit(PlaceKind::Sub),  KindBit(PlaceKind::High) | KindBit(PlaceKind::Utf8),
      KindBit(PlaceKind::CrLf) | KindBit(PlaceKind::LoneCr), KindBit(PlaceKind::LoneLf)};
  uint32_t present = 0;
  for (size_t k = 0; k < bits.size(); ++k) {
    if (now[k] != before[k]) present |= bits[k];
  }
  return present;
}

int64_t SpecialCount(const std::array<int64_t, 256>& counts) {
  int64_t special = 0;
  for (size_t b = 0; b < 256; ++b) {
    if (b != LF && (b < 0x20 || b > 0x7E)) special += counts[b];
  }
  return special;
}

Place Shifted(Place p, int64_t offset, int64_t lines) {
  p.Offset += offset;
  p.Line += lines;
  return p;
}

}  // namespace

void StartPlaceScan(PlaceScan& s, PlaceSettings settings, bool stopAtSub,
                    bool startsInput) {
  s = PlaceScan{};
  s.On = true;
  s.StopAtSub = stopAtSub;
  s.Out.On = true;
  s.Out.Settings = settings;
  s.Active = startsInput;
  if (startsInput) StartLine(s, 0);
}

void ScanPlaces(PlaceScan& s, std::span<const uint8_t> bytes, const CensusCounterSet& census) {
  int64_t censusMax = census.MaxLineLength, censusLines = census.CharCount[LF];
  int64_t special = SpecialCount(census.CharCount);
  bool anySpecial = special != s.CensusSpecial;
  s.CensusSpecial = special;
  std::array<int64_t, 7> kinds = KindCounts(census.CharCount);
  uint32_t present = PresentKinds(s.CensusKinds, kinds);
  s.CensusKinds = kinds;
  if (!s.On || s.Stopped || s.Beyond || bytes.empty()) return;
  for (size_t i = 0; i < bytes.size() && s.Out.Length + static_cast<int64_t>(i) < 3; ++i)
    s.Out.First[static_cast<size_t>(s.Out.Length) + i] = bytes[i];
  s.Out.Length += static_cast<int64_t>(bytes.size());
  if (censusMax > s.LastCensusMax || (s.Active && s.Lines == 0)) FindLongest(s, bytes);
  s.LastCensusMax = std::max(s.LastCensusMax, censusMax);
  if (s.StopAtSub && bytes.back() == SUB) s.Stopped = true;
  if (!s.Active) {
    const void* lf = std::memchr(bytes.data(), LF, bytes.size());
    if (lf == nullptr) {
      s.At += static_cast<int64_t>(bytes.size());
      return;
    }
    size_t lead = static_cast<size_t>(static_cast<const uint8_t*>(lf) - bytes.data()) + 1;
    s.At += static_cast<int64_t>(lead);
    s.Lines = 1;
    s.Active = true;
    StartLine(s, s.At);
    bytes = bytes.subspan(lead);
  }
  ScanBody(s, bytes, censusLines, anySpecial, present);
}

bool WantsBytesBeyond(const PlaceScan& s) {
  return s.On && s.Active && !s.Stopped && !s.Line.Ended;
}

void ScanPlacesBeyond(PlaceScan& s, std::span<const uint8_t> bytes) {
  if (!WantsBytesBeyond(s) || bytes.empty()) return;
  s.Beyond = true;
  const void* lf = std::memchr(bytes.data(), LF, bytes.size());
  if (lf != nullptr)
    bytes = bytes.first(static_cast<size_t>(static_cast<const uint8_t*>(lf) - bytes.data()) + 1);
  if (s.StopAtSub) {
    const void* sub = std::memchr(bytes.data(), SUB, bytes.size());
    if (sub != nullptr) {
      bytes = bytes.first(static_cast<size_t>(static_cast<const uint8_t*>(sub) - bytes.data()) + 1);
      s.Stopped = true;
    }
  }
  ScanBody(s, bytes, -1, true, AllKinds);
}

RangePlaces FinishPlaceScan(PlaceScan& s) {
  s.Out.Last = s.Line;
  s.Out.Last.Handled = s.Active;
  s.Out.Last.End = s.At;
  return std::move(s.Out);
}

void AppendPlaces(RangePlaces& a, const RangePlaces& b, int64_t aLength, int64_t aLines) {
  if (!b.On) return;
  if (!a.On) {
    a = b;
    return;
  }
  for (size_t k = 0; k < PlaceKindCount; ++k) {
    std::vector<Place>& into = a.Found[k];
    for (const Place& p : b.Found[k]) {
      if (static_cast<int64_t>(into.size()) >= a.Settings.Limit) break;
      into.push_back(Shifted(p, aLength, aLines));
    }
    a.Counted[k] += b.Counted[k];
  }
  if (b.Longest.Length > a.Longest.Length) a.Longest = Shifted(b.Longest, aLength, aLines);
  if (b.Last.Handled) {
    OpenLine l = b.Last;
    l.Start = Shifted(l.Start, aLength, aLines);
    l.Sequence = Shifted(l.Sequence, aLength, aLines);
    l.Cr = Shifted(l.Cr, aLength, aLines);
    l.WhiteStart = Shifted(l.WhiteStart, aLength, aLines);
    l.End += aLength;
    a.Last = l;
  }
  for (int64_t i = 0; i < std::min<int64_t>(b.Length, 3) && a.Length + i < 3; ++i)
    a.First[static_cast<size_t>(a.Length + i)] = b.First[static_cast<size_t>(i)];
  a.Length += b.Length;
}

FilePlaces PlacesOf(const RangePlaces& whole, int64_t length, const CensusCounterSet& counters) {
  FilePlaces f;
  if (!whole.On) return f;
  std::array<std::vector<Place>, PlaceKindCount> found = whole.Found;
  std::array<int64_t, PlaceKindCount> counted = whole.Counted;
  const PlaceSettings& settings = whole.Settings;
  auto add = [&](PlaceKind k, const Place& p) {
    std::vector<Place>& list = found[Index(k)];
    if (static_cast<int64_t>(list.size()) < settings.Limit) list.push_back(p);
  };
  // The end of the input ends the line in progress.
  const OpenLine& l = whole.Last;
  if (l.Handled && !l.Ended) {
    if (l.PendingCr) add(PlaceKind::LoneCr, l.Cr);
    if (l.Need > 0 && settings.Utf8) {
      Place p = l.Sequence;
      p.Length = l.End - p.Offset;
      add(PlaceKind::Utf8, p);
    }
    if (l.White) {
      Place p = l.WhiteStart;
      p.Length = l.End - p.Offset;
      counted[Index(PlaceKind::TrailingBlank)]++;
      add(PlaceKind::TrailingBlank, p);
    }
    int64_t measure = MeasureOf(l, l.End);
    if (settings.MaxLine >= 0 && measure > settings.MaxLine) {
      Place p = l.Start;
      p.Length = l.End - l.Start.Offset;
      p.Characters = measure;
      counted[Index(PlaceKind::LongLine)]++;
      add(PlaceKind::LongLine, p);
    }
    if (length > 0 && l.End > l.Start.Offset) {
      Place p{l.End, l.Start.Line, l.End - l.Start.Offset + 1,
              l.WellFormed && l.Need == 0 ? l.Chars + 1 : -1, 0, 0};
      counted[Index(PlaceKind::NoFinalNewline)] = 1;
      add(PlaceKind::NoFinalNewline, p);
    }
  }
  if (whole.Length >= 3 && whole.First == std::array<uint8_t, 3>{0xEF, 0xBB, 0xBF}) {
    counted[Index(PlaceKind::Bom)] = 1;
    add(PlaceKind::Bom, {0, 0, 1, 1, 3, 0});
  }
  if (whole.Longest.Length >= 0) {
    counted[Index(PlaceKind::LongestLine)] = 1;
    add(PlaceKind::LongestLine, whole.Longest);
  }
  const std::array<int64_t, 256>& c = counters.CharCount;
  int64_t control = c[Del], high = 0;
  for (int b = 1; b < 0x20; ++b) {
    if (b != HT && b != LF && b != CR && b != ESC && b != SUB) control += c[static_cast<size_t>(b)];
  }
  for (int b = 0x80; b < 0x100; ++b) high += c[static_cast<size_t>(b)];
  counted[Index(PlaceKind::Nul)] = c[0];
  counted[Index(PlaceKind::Control)] = control;
  counted[Index(PlaceKind::Esc)] = c[ESC];
  counted[Index(PlaceKind::Sub)] = c[SUB];
  counted[Index(PlaceKind::High)] = high;
  counted[Index(PlaceKind::LoneCr)] = c[CR] - counters.CrLfCount;
  counted[Index(PlaceKind::LoneLf)] = c[LF] - counters.CrLfCount;
  counted[Index(PlaceKind::CrLf)] = counters.CrLfCount;
  counted[Index(PlaceKind::Utf8)] =
      settings.Utf8 && counters.Utf8.Kind == Utf8Kind::Invalid ? counters.Utf8.Faults : 0;
  for (size_t k = 0; k < PlaceKindCount; ++k) {
    f[k].Count = counted[k];
    for (Place p : found[k]) {
      // A place past the bytes counted (a file cut short meanwhile) is not
      // among them.
      if (p.Offset >= length && k != Index(PlaceKind::NoFinalNewline)) continue;
      p.Line += 1;
      f[k].Places.push_back(p);
    }
  }
  return f;
}

}  // namespace engine
