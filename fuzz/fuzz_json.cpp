// The JSON writer on arbitrary bytes: every string it writes is read by a
// real JSON parser, holds no control character as such, gives the bytes
// back exactly when they are UTF-8, and its UTF-8 verdict agrees with the
// parser's own check of raw text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "output/json.h"

namespace {

using nlohmann::json;

// The bytes as a literal with only the escapes JSON demands, so that the
// parser judges the rest as UTF-8 itself.
std::string RawLiteral(const std::string& bytes) {
  std::string text = "\"";
  for (char c : bytes) {
    auto b = static_cast<uint8_t>(c);
    if (b == '"' || b == '\\') {
      text += '\\';
      text += c;
    } else if (b < 0x20) {
      text += "\\u00";
      text += "0123456789abcdef"[b / 16];
      text += "0123456789abcdef"[b % 16];
    } else {
      text += c;
    }
  }
  return text + "\"";
}

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  bool wellFormed = output::IsWellFormedUtf8(bytes);
  Require(json::accept(RawLiteral(bytes)) == wellFormed);

  std::string literal = output::JsonString(bytes);
  for (size_t i = 0; i < literal.size(); ++i) {
    auto b = static_cast<uint8_t>(literal[i]);
    Require(b >= 0x20 && b != 0x7F);
    Require(b != 0xC2 || i + 1 == literal.size() || static_cast<uint8_t>(literal[i + 1]) > 0x9F);
  }
  std::string text = json::parse(literal).get<std::string>();
  Require((text == bytes) == wellFormed);

  engine::CensusCounterSet counters;
  for (uint8_t b : bytes) ++counters.CharCount[b];
  output::OptionFlagSet flags;
  json doc = json::parse(output::JsonDocument(counters, flags, {bytes, false}));
  Require(doc["total_bytes"].get<size_t>() == size);
  Require(doc["input"]["path"].get<std::string>() == text);
  Require(doc["input"]["path_hex"].is_null() == wellFormed);
  if (!wellFormed) Require(doc["input"]["path_hex"].get<std::string>() == output::HexOfBytes(bytes));
  return 0;
}
