#include "national/national.h"

#include <algorithm>
#include <utility>

namespace national {
namespace {

struct CodePair {
  uint8_t Code;
  uint8_t Mapped;
};

constexpr CharTable IdentityTable() {
  CharTable table{};
  for (int c = 0; c < 256; ++c) table[c] = static_cast<uint8_t>(c);
  return table;
}

// The upper half of code page 865 that has a capital: the accented small
// letters without a capital of their own go to the plain ASCII capital.
constexpr auto UpperHalfCapitals = std::to_array<CodePair>({
    {0x81, 0x9A}, {0x82, 0x45}, {0x83, 0x41}, {0x84, 0x8E}, {0x85, 0x41}, {0x86, 0x8F},
    {0x87, 0x80}, {0x88, 0x45}, {0x89, 0x45}, {0x8A, 0x45}, {0x8B, 0x49}, {0x8C, 0x49},
    {0x8D, 0x49}, {0x91, 0x92}, {0x93, 0x4F}, {0x94, 0x99}, {0x95, 0x4F}, {0x96, 0x55},
    {0x97, 0x55}, {0x98, 0x59}, {0x9B, 0x9D}, {0x9F, 0x9E}, {0xA6, 0xA7}, {0xA9, 0xAA},
});

constexpr auto UpperHalfSmallLetters = std::to_array<CodePair>({
    {0x80, 0x87}, {0x8E, 0x84}, {0x8F, 0x86}, {0x92, 0x91}, {0x99, 0x94},
    {0x9A, 0x81}, {0x9D, 0x9B}, {0x9E, 0x9F}, {0xA7, 0xA6}, {0xAA, 0xA9},
});

// Sorting weights of the codes that do not weigh as themselves (besides
// a-z, which weigh as their capitals). The national capitals that follow Z
// take the weights of the three codes after it.
constexpr auto CollateWeights = std::to_array<CodePair>({
    {0x5B, 0x28}, {0x7B, 0x28}, {0x5C, 0x2F}, {0x7C, 0x2F}, {0x5D, 0x29}, {0x7D, 0x29},
    {0x83, 0x41}, {0x85, 0x41}, {0xA0, 0x41}, {0xA6, 0x41},
    {0x80, 0x43}, {0x87, 0x43},
    {0x82, 0x45}, {0x88, 0x45}, {0x89, 0x45}, {0x8A, 0x45}, {0x90, 0x45},
    {0x8B, 0x49}, {0x8C, 0x49}, {0x8D, 0x49}, {0xA1, 0x49},
    {0xA4, 0x4E}, {0xA5, 0x4E},
    {0x93, 0x4F}, {0x95, 0x4F}, {0xA2, 0x4F}, {0xA7, 0x4F},
    {0xE1, 0x53},
    {0x96, 0x55}, {0x97, 0x55}, {0xA3, 0x55},
    {0x81, 0x59}, {0x98, 0x59}, {0x9A, 0x59},
    {0x84, 0x5B}, {0x8E, 0x5B}, {0x91, 0x5B}, {0x92, 0x5B},
    {0x94, 0x5C}, {0x99, 0x5C}, {0x9B, 0x5C}, {0x9D, 0x5C},
    {0x86, 0x5D}, {0x8F, 0x5D},
    {0x9C, 0x24}, {0x9E, 0x24}, {0x9F, 0x24}, {0xAF, 0x24},
    {0xA8, 0x3F}, {0xAD, 0x21}, {0xAE, 0x22},
});

template <size_t N>
constexpr CharTable WithPairs(CharTable table, const std::array<CodePair, N>& pairs) {
  for (const CodePair& pair : pairs) table[pair.Code] = pair.Mapped;
  return table;
}

constexpr CharTable ShiftedLetters(CharTable table, uint8_t first, uint8_t last, int shift) {
  for (int c = first; c <= last; ++c) table[c] = static_cast<uint8_t>(c + shift);
  return table;
}

constexpr uint8_t FirstNonControl = 0x20;
constexpr uint8_t FirstUpperHalf = 0x80;

constexpr CharTable Cp865Upper =
    WithPairs(ShiftedLetters(IdentityTable(), 'a', 'z', -0x20), UpperHalfCapitals);
constexpr CharTable Cp865Lower =
    WithPairs(ShiftedLetters(IdentityTable(), 'A', 'Z', 0x20), UpperHalfSmallLetters);
constexpr CharTable Cp865Collate =
    WithPairs(ShiftedLetters(IdentityTable(), 'a', 'z', -0x20), CollateWeights);

}  // namespace

// Constant-initialised, so the tables hold their defaults before any code of
// the program runs.
constinit const CharTable DefaultUpperTable = Cp865Upper;
constinit const CharTable DefaultLowerTable = Cp865Lower;
constinit const CharTable DefaultCollateTable = Cp865Collate;

constinit CharTable UpperTable = Cp865Upper;
constinit CharTable LowerTable = Cp865Lower;
constinit CharTable CollateTable = Cp865Collate;

namespace {

// Only the upper half follows the country; in 20h-7Fh just a-z have a
// capital, whatever the system's case map would say.
uint8_t NationalUpper(uint8_t c, platform::CaseMapRoutine caseMap) {
  if (c >= FirstUpperHalf) return caseMap(c);
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 0x20);
  return c;
}

void RebuildCaseTables(platform::CaseMapRoutine caseMap) {
  for (int c = FirstNonControl; c <= 0xFF; ++c) {
    UpperTable[c] = static_cast<uint8_t>(c);
    LowerTable[c] = static_cast<uint8_t>(c);
  }
  // Downward, so that of several codes with one capital the lowest is
  // written last and becomes the capital's small letter.
  for (int c = 0xFF; c >= FirstNonControl; --c) {
    uint8_t code = static_cast<uint8_t>(c);
    uint8_t upper = NationalUpper(code, caseMap);
    if (upper != code) {
      UpperTable[code] = upper;
      LowerTable[upper] = code;
    }
  }
}

bool HasCollatingSequence(platform::DosVersion version) {
  return version.Major > 3 || version.Minor > 29;
}

}  // namespace

void InitNationalTables(const platform::DosServices& dos) {
  UpperTable = DefaultUpperTable;
  LowerTable = DefaultLowerTable;
  CollateTable = DefaultCollateTable;

  platform::DosVersion version = dos.Version ? dos.Version() : platform::DosVersion{};
  if (version.Major < 3) return;

  // A service that cannot answer leaves its tables at the defaults; a case
  // map that was not handed over is never called.
  platform::CaseMapRoutine caseMap = dos.CountryCaseMap ? dos.CountryCaseMap() : nullptr;
  if (caseMap != nullptr) RebuildCaseTables(caseMap);

  if (HasCollatingSequence(version) && dos.CollatingSequence) {
    const std::array<uint8_t, 256>* weights = dos.CollatingSequence();
    if (weights != nullptr) CollateTable = *weights;
  }
}

namespace {

std::string MapString(std::string_view s, const CharTable& table) {
  std::string result(s);
  for (char& c : result) c = static_cast<char>(table[static_cast<uint8_t>(c)]);
  return result;
}

}  // namespace

std::string UpperCaseString(std::string_view s) { return MapString(s, UpperTable); }
std::string LowerCaseString(std::string_view s) { return MapString(s, LowerTable); }
uint8_t UpperCaseChar(uint8_t c) { return UpperTable[c]; }
uint8_t LowerCaseChar(uint8_t c) { return LowerTable[c]; }

namespace {

constexpr size_t BoundedCapacity = 255;

size_t BoundedLength(std::string_view s) { return std::min(s.size(), BoundedCapacity); }

// 0, 1 or 2 for the first pair of different weights among count pairs from
// position k; 1 when all weigh equal.
uint8_t CompareWeights(std::string_view s1, std::string_view s2, size_t k, size_t count) {
  for (size_t i = k; i < k + count; ++i) {
    uint8_t w1 = CollateTable[static_cast<uint8_t>(s1[i])];
    uint8_t w2 = CollateTable[static_cast<uint8_t>(s2[i])];
    if (w1 != w2) return w1 < w2 ? 0 : 2;
  }
  return 1;
}

}  // namespace

uint8_t CompareCollated(std::string_view s1, std::string_view s2, uint8_t start, uint8_t count) {
  size_t skipped = start == 0 ? 0 : static_cast<size_t>(start - 1);
  size_t length1 = BoundedLength(s1);
  size_t length2 = BoundedLength(s2);
  bool short1 = length1 < skipped;
  bool short2 = length2 < skipped;
  if (short1 && short2) return 1;
  if (short1) return 0;
  if (short2) return 2;

  size_t common = std::min(length1, length2) - skipped;
  if (count <= common) return CompareWeights(s1, s2, skipped, count);
  uint8_t result = CompareWeights(s1, s2, skipped, common);
  if (result != 1) return result;
  if (length1 == length2) return 1;
  return length1 < length2 ? 0 : 2;
}

}  // namespace national
