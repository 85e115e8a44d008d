#include "platform/visibletext.h"

#include <cstdint>
#include <unistd.h>

// The one rule of well-formed UTF-8, shared with the census: pure, and no
// part of the census that would reach back into the platform.
#include "engine/utf8sequence.h"

namespace platform {
namespace {

// A control character: codes 0 to 31 and 127, or U+0080 to U+009F.
bool IsControl(std::string_view character) {
  auto first = static_cast<uint8_t>(character[0]);
  if (character.size() == 1) return first < 0x20 || first == 0x7F;
  return engine::IsC1Control(character);
}

}  // namespace

size_t WriteVisible(std::string_view text, std::span<char> out) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  size_t used = 0;
  while (!text.empty()) {
    size_t length = engine::WellFormedLength(text);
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
