// What the text is, decided after the census from its counts: ASCII, UTF-8,
// UTF-16 or UTF-32 in either byte order (with a byte order mark or from the
// places of its zero bytes), binary with its reason, or a single-byte text
// with the code pages that may hold it, ranked by how well the letters they
// decode it to fit the languages they serve. Pure: counts in, verdict out.
#pragma once

#include <array>
#include <cstdint>

#include "engine/utf8verdict.h"
#include "engine/zeroplaces.h"

namespace engine {

enum class TextForm : uint8_t {
  Ascii, Utf8, Utf16Le, Utf16Be, Utf32Le, Utf32Be, Binary, SingleByte,
};

enum class BinaryReason : uint8_t {
  None,
  Nul,       // a zero byte, and no Unicode form that would hold it
  Controls,  // more than one byte in BinaryControlShare is a control no text holds
};

// The share of control bytes beyond which the input is binary: one in 64
// (random bytes hold one in 11; the compressed streams of a small PDF
// between one in 30 and one in 50).
inline constexpr int64_t BinaryControlShare = 64;

// The controls no text holds: those of a binary file's reason. HT, LF, VT,
// FF, CR, BS (overstrike), SUB (the end of a DOS file) and ESC (printer and
// terminal sequences) are text.
inline bool IsBinaryControl(uint8_t b) { return IsZeroNeighbourControl(b); }

// A set of code pages that decode the input to the same text, the language
// whose letters that text fits best and its share of the likelihood of all
// the sets.
struct PageChoice {
  uint16_t Pages = 0;     // bit i: CodePageNames[i]
  uint8_t Language = 0;   // index into LanguageCodes
  double Score = 0;       // 0 to 1
  int64_t LogLikelihood = 0;  // thousandths of a nat

  bool operator==(const PageChoice&) const = default;
};

inline constexpr size_t MostPageChoices = 3;

struct TextKind {
  TextForm Form = TextForm::Ascii;
  bool ByteOrderMark = false;   // Utf8, Utf16*, Utf32*
  BinaryReason Reason = BinaryReason::None;
  int64_t FirstNul = -1;        // Nul: its offset
  int64_t ControlBytes = 0;     // Controls: how many
  int64_t Length = 0;           // the bytes judged
  // SingleByte: the best sets first; at most MostPageChoices.
  std::array<PageChoice, MostPageChoices> Choices{};
  uint8_t ChoiceCount = 0;

  bool operator==(const TextKind&) const = default;
};

// The kind of an input from the census's count of every byte value, the
// places of its zero bytes and its UTF-8 verdict, all of the same bytes.
TextKind JudgeTextKind(const std::array<int64_t, 256>& counts, const ZeroPlaces& zeros,
                       const Utf8Verdict& utf8);

// The name of a form as the report writes it: "ascii", "utf-8", "utf-16le",
// ..., "binary", "single-byte".
const char* TextFormName(TextForm form);

}  // namespace engine
