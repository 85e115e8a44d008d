#include "platform/visibletext.h"

#include <cstdint>
#include <unistd.h>

namespace platform {
namespace {

bool InRange(std::string_view text, size_t at, uint8_t low, uint8_t high) {
  if (at >= text.size()) return false;
  auto b = static_cast<uint8_t>(text[at]);
  return b >= low && b <= high;
}

// The length of the well-formed UTF-8 character at the start of text, 0 when
// none begins there (overlong forms, surrogates and codes beyond U+10FFFF
// included).
size_t CharacterLength(std::string_view text) {
  auto lead = static_cast<uint8_t>(text[0]);
  if (lead < 0x80) return 1;
  uint8_t low = 0x80, high = 0xBF;  // the allowed range of the second byte
  size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (!InRange(text, 1, low, high)) return 0;
  for (size_t k = 2; k < length; ++k)
    if (!InRange(text, k, 0x80, 0xBF)) return 0;
  return length;
}

bool IsControl(std::string_view character) {
  auto first = static_cast<uint8_t>(character[0]);
  if (character.size() == 1) return first < 0x20 || first == 0x7F;
  // U+0080 to U+009F: C2 80 to C2 9F.
  return first == 0xC2 && static_cast<uint8_t>(character[1]) <= 0x9F;
}

}  // namespace

size_t WriteVisible(std::string_view text, std::span<char> out) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  size_t used = 0;
  while (!text.empty()) {
    size_t length = CharacterLength(text);
    bool escaped = length == 0 || IsControl(text.substr(0, length));
    if (length == 0) length = 1;
    size_t needed = escaped ? 4 * length : length;
    if (out.size() - used < needed) break;
    for (size_t k = 0; k < length; ++k) {
      if (escaped) {
        auto b = static_cast<uint8_t>(text[k]);
        out[used++] = '\\';
        out[used++] = 'x';
        out[used++] = digits[b / 16];
        out[used++] = digits[b % 16];
      } else {
        out[used++] = text[k];
      }
    }
    text.remove_prefix(length);
  }
  return used;
}

std::string VisibleText(std::string_view text) {
  std::string visible(text.size() * VisibleBytesPerByte, '\0');
  visible.resize(WriteVisible(text, visible));
  return visible;
}

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

std::string TextFor(int fd, std::string_view text) {
  return IsTerminal(fd) ? VisibleText(text) : std::string(text);
}

}  // namespace platform
