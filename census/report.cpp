#include "census/report.h"

namespace census {
// Stand-in until the report is written.
std::array<std::array<char, 3>, 256> CharNameTable{};
const std::array<uint8_t, 256> PartnerTable{};
std::string FormatNumber(int64_t, int width, int) { return std::string(static_cast<size_t>(width), '0'); }
void WriteDate(platform::TextStream&) {}
void WriteTime(platform::TextStream&) {}
void WriteHexByte(uint8_t) {}
std::string ExpandPath(const std::string& name, const std::string&) { return name; }
void WriteHeader() {}
void BuildCharNameTable() {}
void WriteReport() {}
}  // namespace census
