#include "census/figures.h"

#include <cmath>

namespace census {

std::string RightAligned(std::string_view text, size_t width) {
  std::string aligned(text.size() < width ? width - text.size() : 0, ' ');
  return aligned.append(text);
}

std::string FormatTwoDecimals(double quotient) {
  // quotient = whole + fraction exactly: subtracting the floor of a double
  // loses no bit. The fraction is n / 2^k with n an integer below 2^53, so
  // floor(fraction * 1000), the first three decimals of its exact
  // expansion, is (n * 1000) >> k in integers, and n * 1000 < 2^63.
  double wholePart = std::floor(quotient);
  auto whole = static_cast<uint64_t>(wholePart);
  double fraction = quotient - wholePart;
  int exponent = 0;
  double significand = std::frexp(fraction, &exponent);  // in [0.5, 1), or 0
  auto n = static_cast<uint64_t>(std::ldexp(significand, 53));
  int shift = 53 - exponent;  // fraction < 1, so exponent <= 0 and shift >= 53
  uint64_t thousandths = shift < 64 ? (n * 1000) >> shift : 0;
  uint64_t hundredths = thousandths / 10 + (thousandths % 10 >= 5 ? 1 : 0);
  if (hundredths == 100) {
    whole += 1;
    hundredths = 0;
  }
  std::string text = std::to_string(whole);
  text += '.';
  text += static_cast<char>('0' + hundredths / 10);
  text += static_cast<char>('0' + hundredths % 10);
  return text;
}

std::string FormatMean(int64_t total, int64_t lineEnds) {
  return FormatTwoDecimals(static_cast<double>(total) / static_cast<double>(lineEnds));
}

std::string_view LineEndStyle(int64_t lineFeeds, int64_t carriageReturns, int64_t crLfPairs) {
  bool pairs = crLfPairs > 0;
  bool loneLf = lineFeeds > crLfPairs;
  bool loneCr = carriageReturns > crLfPairs;
  int kinds = int{pairs} + int{loneLf} + int{loneCr};
  if (kinds == 0) return "none";
  if (kinds > 1) return "mixed";
  return pairs ? "CRLF" : loneLf ? "LF" : "CR";
}

std::string_view LineEndStyle(const engine::CensusCounterSet& counters) {
  return LineEndStyle(counters.CharCount[engine::LF], counters.CharCount[engine::CR], counters.CrLfCount);
}

}  // namespace census
