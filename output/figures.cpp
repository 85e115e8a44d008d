/*
 * Turns counts into text and derives totals and short verdicts from them, with no state beyond the
 * arguments. Blank padding goes through RightAligned, and the mean through FormatTwoDecimals,
 * which rounds in integers. The overloads that take a whole counter set pick out the counts and
 * pass them on.
 */
#include "output/figures.h"

#include <algorithm>
#include <cmath>

namespace output {

std::string RightAligned(std::string_view text, size_t width) {
  // The comparison comes first because the sizes are unsigned: a longer text would wrap the
  // difference to a huge fill.
  std::string aligned(text.size() < width ? width - text.size() : 0, ' ');
  return aligned.append(text);
}

namespace {

constexpr std::string_view DigitTable = "0123456789ABCDEF";

}  // namespace

std::string FormatNumber(int64_t value, int width, int base) {
  if (width < 0) width = 0;
  if (base < 2 || base > 16) base = 10;
  std::string text(static_cast<size_t>(width), '0');
  // Negated as unsigned, so that the lowest int64_t, whose magnitude has no signed form, works
  // too.
  uint64_t m = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  size_t first = 0;  // lowest position the digits may use, from 0
  if (value < 0) {
    if (width > 0) text[0] = '-';
    first = 1;
  }
  const auto b = static_cast<uint64_t>(base);
  // Digits fill from the right until the value or the room runs out; zero leaves the fill as it
  // is. -5 in width 4 gives "-005"; 12345 in width 3 leaves m at 12 and gives "*45".
  for (size_t pos = text.size(); m != 0 && pos > first; --pos) {
    text[pos - 1] = DigitTable[m % b];
    m /= b;
  }
  if (m != 0 && first < text.size()) text[first] = '*';
  return text;
}

std::string FormatField(int64_t value, int width) {
  // A negative width must become 0 before the cast, which would make it enormous.
  return RightAligned(std::to_string(value), static_cast<size_t>(std::max(width, 0)));
}

int64_t SumOfCounts(const std::array<int64_t, 256>& counts) {
  int64_t total = 0;
  for (int64_t count : counts) total += count;
  return total;
}

int64_t ByteTotal(const engine::CensusCounterSet& counters) { return SumOfCounts(counters.CharCount); }

bool StoppedAtSub(const engine::CensusCounterSet& counters, const OptionFlagSet& flags) {
  return flags.Sub && counters.CharCount[engine::SUB] > 0;
}

std::string Utf8VerdictWords(const engine::Utf8Verdict& v) {
  switch (v.Kind) {
    case engine::Utf8Kind::PureAscii:
      return "pure ASCII, no byte above 127";
    case engine::Utf8Kind::Valid:
      return "valid; code points: " + std::to_string(v.CodePoints) +
             ", beyond ASCII: " + std::to_string(v.BeyondAscii);
    case engine::Utf8Kind::Invalid:
      break;
  }
  return "not valid; first fault at offset: " + std::to_string(v.FirstFault);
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
  // Scaling by 53 bits makes the significand a whole number, so the cast drops nothing. For 37.125
  // the fraction is 0.5 * 2^-2: n is 2^52, shift 55, thousandths 125 and hundredths 13.
  auto n = static_cast<uint64_t>(std::ldexp(significand, 53));
  int shift = 53 - exponent;  // fraction < 1, so exponent <= 0 and shift >= 53
  // A shift of 64 or more is undefined in C++; such a fraction is below 2^-11, so its thousandths
  // are 0 anyway.
  uint64_t thousandths = shift < 64 ? (n * 1000) >> shift : 0;
  uint64_t hundredths = thousandths / 10 + (thousandths % 10 >= 5 ? 1 : 0);
  // A fraction such as 0.996 rounds up to 100 hundredths and carries into the whole part: 2.996
  // gives 3.00.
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
  // Zero lineEnds would give infinity or NaN, which FormatTwoDecimals cannot cast to an integer.
  return FormatTwoDecimals(static_cast<double>(total) / static_cast<double>(lineEnds));
}

std::string_view LineEndStyle(int64_t lineFeeds, int64_t carriageReturns, int64_t crLfPairs) {
  bool pairs = crLfPairs > 0;
  // Each pair holds one LF and one CR, so any surplus stands alone: 5 LF, 3 CR and 3 pairs leave 2
  // lone LF, hence "mixed".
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

}  // namespace output
