#include "national/national.h"

namespace national {
// Stand-in until the tables are written.
CharTable UpperTable{}, LowerTable{}, CollateTable{};
const CharTable DefaultUpperTable{}, DefaultLowerTable{}, DefaultCollateTable{};
void InitNationalTables(const platform::DosServices&) {}
std::string UpperCaseString(std::string_view s) { return std::string(s); }
std::string LowerCaseString(std::string_view s) { return std::string(s); }
uint8_t UpperCaseChar(uint8_t c) { return c; }
uint8_t LowerCaseChar(uint8_t c) { return c; }
uint8_t CompareCollated(std::string_view, std::string_view, uint8_t, uint8_t) { return 1; }
}  // namespace national
