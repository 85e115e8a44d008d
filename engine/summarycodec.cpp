/*
 * Turns a range summary into bytes and back by walking the Members lists, so both directions visit
 * the same fields in the same order. Encoder and Decoder pass themselves to Members and recurse
 * until they reach a single value. The bytes carry no field names or types, so changing a list
 * shifts the meaning of everything after it. Decoder gathers failure in one flag, and
 * DecodeSummary hands over its result only when that flag, the end of the bytes and the conditions
 * between fields all hold.
 */
#include "engine/summarycodec.h"

#include <array>
#include <limits>
#include <vector>

namespace engine {
namespace {

template <typename T>
concept Part = requires(T& t) { Members(t, [](auto&) {}); };

// A vector's length is written ahead of its elements; a fixed array needs none, since its type
// gives the size.
template <typename T>
struct IsVector : std::false_type {};
template <typename T>
struct IsVector<std::vector<T>> : std::true_type {};

struct Encoder {
  std::string& Text;

  void Number(int64_t value) {
    // Zigzag: small numbers of either sign take few bytes.
    uint64_t z = (static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63);
    // Seven bits a byte, lowest first, the top bit meaning more follow: -1 becomes 1, and 64
    // becomes 128, written 80 01.
    while (z >= 0x80) {
      Text += static_cast<char>((z & 0x7F) | 0x80);
      z >>= 7;
    }
    Text += static_cast<char>(z);
  }

  template <typename T>
  void operator()(const T& value) {
    if constexpr (Part<const T>) {
      Members(value, *this);
    } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, uint8_t> ||
                         std::is_enum_v<T>) {
      Text += static_cast<char>(static_cast<uint8_t>(value));
    } else if constexpr (std::is_same_v<T, int64_t>) {
      Number(value);
    } else {
      if constexpr (IsVector<T>::value) Number(static_cast<int64_t>(value.size()));
      for (const auto& element : value) (*this)(element);
    }
  }
};

// No real range comes near: a count beyond it is taken for a forgery, and
// its joins could overflow. The largest value stands for "no line yet".
constexpr int64_t LargestCount = int64_t{1} << 53;

struct Decoder {
  std::string_view Bytes;
  bool Good = true;

  uint8_t Byte() {
    if (Bytes.empty()) {
      Good = false;
      // A zero has no continuation bit, so a Number cut short ends here too; Good tells it from a
      // real zero.
      return 0;
    }
    uint8_t b = static_cast<uint8_t>(Bytes.front());
    Bytes.remove_prefix(1);
    return b;
  }

  int64_t Number() {
    uint64_t z = 0;
    // Ten bytes at most, the shifts 0 to 63; a tenth that still asks for more is refused.
    for (int shift = 0; shift < 64; shift += 7) {
      uint8_t b = Byte();
      z |= static_cast<uint64_t>(b & 0x7F) << shift;
      if ((b & 0x80) == 0) return static_cast<int64_t>(z >> 1) ^ -static_cast<int64_t>(z & 1);
    }
    Good = false;
    return 0;
  }

  template <typename T>
  void operator()(T& value) {
    if (!Good) return;
    if constexpr (Part<T>) {
      Members(value, *this);
    } else if constexpr (std::is_same_v<T, bool>) {
      uint8_t b = Byte();
      Good = Good && b <= 1;
      value = b == 1;
    } else if constexpr (std::is_same_v<T, uint8_t>) {
      value = Byte();
    } else if constexpr (std::is_same_v<T, Utf8State>) {
      uint8_t b = Byte();
      Good = Good && b <= Utf8AfterF4;
      value = static_cast<Utf8State>(b);
    } else if constexpr (std::is_same_v<T, int64_t>) {
      value = Number();
      bool none = value == std::numeric_limits<int64_t>::max();
      Good = Good && (none || (value >= -LargestCount && value <= LargestCount));
    } else {
      if constexpr (IsVector<T>::value) {
        // Each element takes a byte at least: a longer list is a forgery.
        int64_t n = Number();
        Good = Good && n >= 0 && n <= static_cast<int64_t>(Bytes.size());
        // Leave before the resize: a negative length would become a huge size_t.
        if (!Good) return;
        value.resize(static_cast<size_t>(n));
      }
      for (auto& element : value) (*this)(element);
    }
  }
};

// What the joins and the finishes rely on, beyond each value's type.
bool Plausible(const RangeSummary& s) {
  // These conditions tie fields to each other, which the decoder, seeing one value at a time,
  // cannot check.
  const Utf8RangeState& u = s.Utf8;
  const RangePlaces& p = s.Places;
  bool placesFit = p.Settings.Limit >= 1 && p.Settings.Limit <= MaxPlaceLimit && p.Length >= 0;
  for (const auto& found : p.Found)
    placesFit = placesFit && static_cast<int64_t>(found.size()) <= p.Settings.Limit;
  return s.Length >= 0 && s.Census.LeadEscRun >= 0 && s.Census.LeadEscRun <= s.Length &&
         u.Length >= 0 && u.HeadLength <= 3 && u.HeadLength <= u.Length && s.Zeros.Length >= 0 &&
         placesFit;
}

}  // namespace

void AppendEncodedSummary(std::string& text, const RangeSummary& summary) {
  text += static_cast<char>(SummaryCodecVersion);
  Encoder encoder{text};
  encoder(summary);
}

bool DecodeSummary(std::string_view bytes, RangeSummary& summary) {
  Decoder decoder{bytes};
  // Empty input gives 0 here, which is not the version, so it is refused as well.
  if (decoder.Byte() != SummaryCodecVersion) return false;
  RangeSummary decoded;
  decoder(decoded);
  if (!decoder.Good || !decoder.Bytes.empty() || !Plausible(decoded)) return false;
  summary = decoded;
  return true;
}

}  // namespace engine
