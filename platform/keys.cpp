#include "platform/keys.h"

#include <array>

namespace platform {
namespace {

// A key with its scan code plain and with Shift, Ctrl and Alt held.
struct ExtendedKey {
  uint8_t Plain, Shift, Ctrl, Alt;
};

enum KeyName { Home, Up, PgUp, Left, Right, End, Down, PgDn, Ins, Del, F1, F11 = F1 + 10, F12, BackTab, NoKey };

constexpr std::array<ExtendedKey, NoKey> ExtendedKeys{{
    {71, 71, 119, 151},  // Home
    {72, 72, 141, 152},  // Up
    {73, 73, 132, 153},  // PgUp
    {75, 75, 115, 155},  // Left
    {77, 77, 116, 157},  // Right
    {79, 79, 117, 159},  // End
    {80, 80, 145, 160},  // Down
    {81, 81, 118, 161},  // PgDn
    {82, 82, 146, 162},  // Ins
    {83, 83, 147, 163},  // Del
    {59, 84, 94, 104},   // F1
    {60, 85, 95, 105},
    {61, 86, 96, 106},
    {62, 87, 97, 107},
    {63, 88, 98, 108},
    {64, 89, 99, 109},
    {65, 90, 100, 110},
    {66, 91, 101, 111},
    {67, 92, 102, 112},
    {68, 93, 103, 113},  // F10
    {133, 135, 137, 139},  // F11
    {134, 136, 138, 140},  // F12
    {15, 15, 15, 15},      // Shift-Tab
}};

// Modifier bits as terminals encode them: the parameter is 1 + the bits.
constexpr int ShiftBit = 1, AltBit = 2, CtrlBit = 4;

struct Sequence {
  bool Csi;           // ESC [ (else ESC O)
  int First, Second;  // the numeric parameters, 0 when absent
  uint8_t Final;
};

constexpr bool IsParameterByte(uint8_t b) { return b >= 0x30 && b <= 0x3F; }
constexpr bool IsIntermediateByte(uint8_t b) { return b >= 0x20 && b <= 0x2F; }
constexpr bool IsFinalByte(uint8_t b) { return b >= 0x40 && b <= 0x7E; }
constexpr bool IsDigit(uint8_t b) { return b >= '0' && b <= '9'; }

// Parameters "n" or "n;m"; anything else leaves them 0.
void ReadParameters(std::span<const uint8_t> params, int& first, int& second) {
  int* target = &first;
  for (uint8_t b : params) {
    if (IsDigit(b)) {
      if (*target < 1000) *target = *target * 10 + (b - '0');
    } else if (b == ';' && target == &first) {
      target = &second;
    } else {
      first = second = 0;
      return;
    }
  }
}

KeyName TildeKey(int number) {
  switch (number) {
    case 1: case 7: return Home;
    case 2: return Ins;
    case 3: return Del;
    case 4: case 8: return End;
    case 5: return PgUp;
    case 6: return PgDn;
    case 11: case 12: case 13: case 14: case 15:
      return static_cast<KeyName>(F1 + number - 11);
    case 17: case 18: case 19: case 20: case 21:
      return static_cast<KeyName>(F1 + 5 + number - 17);
    case 23: return F11;
    case 24: return F12;
    default: return NoKey;
  }
}

KeyName LetterKey(uint8_t final) {
  switch (final) {
    case 'A': return Up;
    case 'B': return Down;
    case 'C': return Right;
    case 'D': return Left;
    case 'H': return Home;
    case 'F': return End;
    case 'P': case 'Q': case 'R': case 'S':
      return static_cast<KeyName>(F1 + final - 'P');
    case 'Z': return BackTab;
    default: return NoKey;
  }
}

DecodedKey ExtendedResult(KeyName key, int modifierBits, size_t length) {
  if (key == NoKey) return {KeyStatus::Unknown, length, 0, 0};
  const ExtendedKey& k = ExtendedKeys[key];
  uint8_t scan = (modifierBits & AltBit)    ? k.Alt
                 : (modifierBits & CtrlBit)  ? k.Ctrl
                 : (modifierBits & ShiftBit) ? k.Shift
                                             : k.Plain;
  return {KeyStatus::Key, length, 0, scan};
}

DecodedKey Classify(const Sequence& s, size_t length) {
  // The modifier comes as "1;m" (xterm) or, after ESC O, alone.
  int modifier = s.Csi ? s.Second : (s.Second ? s.Second : s.First);
  int bits = modifier > 1 ? modifier - 1 : 0;
  switch (s.Final) {
    case '~':
      return ExtendedResult(s.Csi ? TildeKey(s.First) : NoKey, bits, length);
    case '^':  // rxvt: Ctrl held
      return ExtendedResult(s.Csi ? TildeKey(s.First) : NoKey, CtrlBit, length);
    case '$':  // rxvt: Shift held
      return ExtendedResult(s.Csi ? TildeKey(s.First) : NoKey, ShiftBit, length);
    case '@':  // rxvt: Ctrl and Shift held
      return ExtendedResult(s.Csi ? TildeKey(s.First) : NoKey, CtrlBit | ShiftBit, length);
    default:
      if (s.Csi && s.First > 1) return {KeyStatus::Unknown, length, 0, 0};
      return ExtendedResult(LetterKey(s.Final), bits, length);
  }
}

// ESC [ or ESC O followed by parameters, intermediates and a final byte.
DecodedKey DecodeControlSequence(std::span<const uint8_t> bytes, bool csi) {
  size_t i = 2;
  while (i < bytes.size() && IsParameterByte(bytes[i])) ++i;
  size_t paramsEnd = i;
  // rxvt ends Shift-modified keys with "$", which is an intermediate byte in
  // the general form; after digits it is taken as the end.
  bool rxvtShift = csi && i < bytes.size() && bytes[i] == '$' && i > 2 && IsDigit(bytes[i - 1]);
  if (!rxvtShift) {
    while (i < bytes.size() && IsIntermediateByte(bytes[i])) ++i;
  }
  if (i >= MaxKeySequence) return {KeyStatus::NotASequence, 1, KeyEsc, 0};
  if (i == bytes.size()) return {KeyStatus::NeedMore, 0, 0, 0};
  uint8_t final = bytes[i];
  if (!rxvtShift && !IsFinalByte(final)) return {KeyStatus::NotASequence, 1, KeyEsc, 0};
  size_t length = i + 1;
  if (i != paramsEnd && !rxvtShift) return {KeyStatus::Unknown, length, 0, 0};
  Sequence s{csi, 0, 0, final};
  ReadParameters(bytes.subspan(2, paramsEnd - 2), s.First, s.Second);
  return Classify(s, length);
}

// The Linux console's ESC [ [ A to ESC [ [ E for F1 to F5.
DecodedKey DecodeLinuxFunctionKey(std::span<const uint8_t> bytes) {
  if (bytes.size() < 4) return {KeyStatus::NeedMore, 0, 0, 0};
  uint8_t final = bytes[3];
  if (final >= 'A' && final <= 'E')
    return ExtendedResult(static_cast<KeyName>(F1 + final - 'A'), 0, 4);
  if (IsFinalByte(final)) return {KeyStatus::Unknown, 4, 0, 0};
  return {KeyStatus::NotASequence, 1, KeyEsc, 0};
}

}  // namespace

DecodedKey DecodeKey(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return {KeyStatus::NeedMore, 0, 0, 0};
  uint8_t first = bytes[0];
  if (first != KeyEsc) {
    // The Backspace key of a terminal sends DEL; the PC's gives 8.
    return {KeyStatus::Key, 1, first == 127 ? uint8_t{8} : first, 0};
  }
  if (bytes.size() == 1) return {KeyStatus::NeedMore, 0, 0, 0};
  uint8_t second = bytes[1];
  if (second != '[' && second != 'O') return {KeyStatus::NotASequence, 1, KeyEsc, 0};
  if (bytes.size() == 2) return {KeyStatus::NeedMore, 0, 0, 0};
  if (second == '[' && bytes[2] == '[') return DecodeLinuxFunctionKey(bytes);
  return DecodeControlSequence(bytes, second == '[');
}

}  // namespace platform
