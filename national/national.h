// The national upper-case, lower-case and collating tables (code page 865
// defaults, rebuilt once at start-up from the country information) and the
// case conversions over them: the only way text is upper-cased anywhere in
// the program.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos.h"

namespace national {

using CharTable = std::array<uint8_t, 256>;

// Process-wide; written only by InitNationalTables, read everywhere else.
extern CharTable UpperTable;
extern CharTable LowerTable;
extern CharTable CollateTable;

// The code page 865 defaults the tables start with.
extern const CharTable DefaultUpperTable;
extern const CharTable DefaultLowerTable;
extern const CharTable DefaultCollateTable;

// Rebuilds the tables from the defaults and what the services answer
// (version below 3: the defaults stay; 3.00 to 3.29: case tables; 3.30 and
// later: collating table too). A service that answers nullptr leaves its
// tables at the defaults.
void InitNationalTables(const platform::DosServices& dos);

std::string UpperCaseString(std::string_view s);
std::string LowerCaseString(std::string_view s);
uint8_t UpperCaseChar(uint8_t c);
uint8_t LowerCaseChar(uint8_t c);

// 0 when s1 orders before s2, 1 when equal, 2 when after; start is the
// 1-based position of the first character compared, count how many.
uint8_t CompareCollated(std::string_view s1, std::string_view s2, uint8_t start, uint8_t count);

}  // namespace national
