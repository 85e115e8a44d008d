#include "engine/textkind.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "engine/codepages.h"

namespace engine {
namespace {

bool StartsWith(const ZeroPlaces& z, std::initializer_list<uint8_t> mark) {
  if (z.Length < static_cast<int64_t>(mark.size())) return false;
  return std::equal(mark.begin(), mark.end(), z.Head.begin());
}

// Every unit holds a zero in its top byte, its plane is at most 16 and it
// is no surrogate; no U+0000, and few controls. The checks look at the byte
// beside a zero, which is all a UTF-32 unit needs: its top byte is zero.
// (Units ending in two zero bytes, U+0000 and the first code point of each
// plane, are taken as U+0000.)
bool FitsUtf32(const ZeroPlaces& z, int64_t n, bool bigEndian) {
  if (n == 0 || n % 4 != 0) return false;
  int64_t units = n / 4;
  if (bigEndian) {
    return z.Zeros[0] == units && z.WideAfter[0] == 0 && z.SurrogateAfter[1] == 0 &&
           z.ZeroAfter[2] == 0 && z.ControlAfter[2] * BinaryControlShare <= units;
  }
  return z.Zeros[3] == units && z.WideBefore[3] == 0 && z.SurrogateBefore[2] == 0 &&
         z.ZeroAfter[0] == 0 && z.ControlBefore[1] * BinaryControlShare <= units;
}

// No U+0000 unit and few controls; without a byte order mark, the zero bytes
// stand at the top byte's parity (at least one unit in 16: the ASCII of the
// text, its spaces and line ends) and at most a quarter as many at the other
// (the characters U+xx00).
bool FitsUtf16(const ZeroPlaces& z, int64_t n, bool bigEndian, bool withMark) {
  if (n == 0 || n % 2 != 0) return false;
  int64_t units = n / 2;
  if (z.ZeroAfter[0] + z.ZeroAfter[2] > 0) return false;
  int64_t top = bigEndian ? z.Zeros[0] + z.Zeros[2] : z.Zeros[1] + z.Zeros[3];
  int64_t bottom = bigEndian ? z.Zeros[1] + z.Zeros[3] : z.Zeros[0] + z.Zeros[2];
  int64_t controls = bigEndian ? z.ControlAfter[0] + z.ControlAfter[2]
                               : z.ControlBefore[1] + z.ControlBefore[3];
  if (controls * BinaryControlShare > units) return false;
  if (withMark) return true;
  return top * 16 >= units && bottom * 4 <= top;
}

TextKind Unicode(TextKind k, TextForm form, bool mark) {
  k.Form = form;
  k.ByteOrderMark = mark;
  return k;
}

// The code pages that decode every byte of the input to a character, C1
// controls not counted as such: they tell an ISO page from the others.
uint16_t UsablePages(const std::array<int64_t, 256>& counts) {
  uint16_t usable = 0;
  for (size_t p = 0; p < CodePageCount; ++p) {
    bool decodes = true;
    for (size_t b = 0x80; b < 0x100 && decodes; ++b) {
      if (counts[b] == 0) continue;
      uint32_t c = CodePageDecode[p][b];
      decodes = c != NoCodePoint && !(c >= 0x80 && c <= 0x9F);
    }
    if (decodes) usable = static_cast<uint16_t>(usable | 1u << p);
  }
  return usable;
}

bool SameText(size_t p, size_t q, const std::array<int64_t, 256>& counts) {
  for (size_t b = 0; b < 0x100; ++b)
    if (counts[b] > 0 && CodePageDecode[p][b] != CodePageDecode[q][b]) return false;
  return true;
}

void RankPages(const std::array<int64_t, 256>& counts, TextKind& k) {
  struct Set {
    uint16_t Pages;
    size_t First;
    PageChoice Choice;
  };
  std::array<Set, CodePageCount> sets{};
  size_t setCount = 0;
  uint16_t usable = UsablePages(counts);
  for (size_t p = 0; p < CodePageCount; ++p) {
    if ((usable >> p & 1) == 0) continue;
    size_t s = 0;
    while (s < setCount && !SameText(sets[s].First, p, counts)) ++s;
    if (s == setCount) sets[setCount++] = Set{0, p, {}};
    sets[s].Pages = static_cast<uint16_t>(sets[s].Pages | 1u << p);
  }
  for (size_t s = 0; s < setCount; ++s) {
    const auto& letters = CodePageLetters[sets[s].First];
    // A page is read only in the languages it serves: any page's letters
    // would otherwise be taken for the loan words of some language whose
    // ASCII letters fit the text better.
    uint32_t served = 0;
    for (size_t p = 0; p < CodePageCount; ++p)
      if (sets[s].Pages >> p & 1) served |= CodePageLanguages[p];
    PageChoice best;
    bool any = false;
    for (size_t lang = 0; lang < LanguageCount; ++lang) {
      if ((served >> lang & 1) == 0) continue;
      int64_t ll = 0;
      for (size_t b = 0; b < 0x100; ++b)
        if (counts[b] > 0 && letters[b] >= 0)
          ll += counts[b] * LanguageLogs[lang][static_cast<size_t>(letters[b])];
      if (!any || ll > best.LogLikelihood) {
        best.LogLikelihood = ll;
        best.Language = static_cast<uint8_t>(lang);
        any = true;
      }
    }
    best.Pages = sets[s].Pages;
    sets[s].Choice = best;
  }
  std::stable_sort(sets.begin(), sets.begin() + static_cast<std::ptrdiff_t>(setCount),
                   [](const Set& a, const Set& b) {
                     return a.Choice.LogLikelihood > b.Choice.LogLikelihood;
                   });
  if (setCount == 0) return;
  double total = 0;
  int64_t top = sets[0].Choice.LogLikelihood;
  for (size_t s = 0; s < setCount; ++s)
    total += std::exp(static_cast<double>(sets[s].Choice.LogLikelihood - top) / 1000.0);
  k.ChoiceCount = static_cast<uint8_t>(std::min(setCount, MostPageChoices));
  for (size_t s = 0; s < k.ChoiceCount; ++s) {
    k.Choices[s] = sets[s].Choice;
    k.Choices[s].Score =
        std::exp(static_cast<double>(sets[s].Choice.LogLikelihood - top) / 1000.0) / total;
  }
}

}  // namespace

TextKind JudgeTextKind(const std::array<int64_t, 256>& counts, const ZeroPlaces& z,
                       const Utf8Verdict& utf8) {
  TextKind k;
  int64_t n = 0;
  for (int64_t c : counts) n += c;
  k.Length = n;
  if (n == 0) return k;
  // A byte order mark, the longest first: FF FE 00 00 is also FF FE.
  if (StartsWith(z, {0x00, 0x00, 0xFE, 0xFF}) && FitsUtf32(z, n, true))
    return Unicode(k, TextForm::Utf32Be, true);
  if (StartsWith(z, {0xFF, 0xFE, 0x00, 0x00}) && FitsUtf32(z, n, false))
    return Unicode(k, TextForm::Utf32Le, true);
  if (StartsWith(z, {0xFF, 0xFE}) && FitsUtf16(z, n, false, true))
    return Unicode(k, TextForm::Utf16Le, true);
  if (StartsWith(z, {0xFE, 0xFF}) && FitsUtf16(z, n, true, true))
    return Unicode(k, TextForm::Utf16Be, true);
  if (counts[0] > 0) {
    if (FitsUtf32(z, n, false)) return Unicode(k, TextForm::Utf32Le, false);
    if (FitsUtf32(z, n, true)) return Unicode(k, TextForm::Utf32Be, false);
    if (FitsUtf16(z, n, false, false)) return Unicode(k, TextForm::Utf16Le, false);
    if (FitsUtf16(z, n, true, false)) return Unicode(k, TextForm::Utf16Be, false);
    k.Form = TextForm::Binary;
    k.Reason = BinaryReason::Nul;
    k.FirstNul = z.FirstZero;
    return k;
  }
  for (size_t b = 0; b < 0x80; ++b)
    if (IsBinaryControl(static_cast<uint8_t>(b))) k.ControlBytes += counts[b];
  if (k.ControlBytes * BinaryControlShare > n) {
    k.Form = TextForm::Binary;
    k.Reason = BinaryReason::Controls;
    return k;
  }
  k.ControlBytes = 0;
  int64_t high = 0;
  for (size_t b = 0x80; b < 0x100; ++b) high += counts[b];
  if (high == 0) return k;
  if (utf8.Kind == Utf8Kind::Valid) return Unicode(k, TextForm::Utf8, utf8.ByteOrderMark);
  k.Form = TextForm::SingleByte;
  RankPages(counts, k);
  return k;
}

const char* TextFormName(TextForm form) {
  switch (form) {
    case TextForm::Ascii: return "ascii";
    case TextForm::Utf8: return "utf-8";
    case TextForm::Utf16Le: return "utf-16le";
    case TextForm::Utf16Be: return "utf-16be";
    case TextForm::Utf32Le: return "utf-32le";
    case TextForm::Utf32Be: return "utf-32be";
    case TextForm::Binary: return "binary";
    case TextForm::SingleByte: return "single-byte";
  }
  return "binary";
}

}  // namespace engine
