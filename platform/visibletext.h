// Text that comes from outside the program (a file name, an argument, an
// environment value) in a form that cannot act on a terminal.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "platform/standarddescriptors.h"

namespace platform {

// No byte of a text takes more than this many bytes in its visible form.
inline constexpr size_t VisibleBytesPerByte = 4;

// The visible form of a text: valid UTF-8 stays as it is, except the
// control characters (codes 0 to 31, 127, and 128 to 159 in their UTF-8
// form); each byte of those, and each byte that is not part of valid UTF-8,
// is written as "\x" and two upper-case hexadecimal digits. Writes as much
// of it into out as fits without cutting an escape or a character, and
// returns the number of bytes written. Needs no heap.
size_t WriteVisible(std::string_view text, std::span<char> out);

// The whole visible form of a text.
std::string VisibleText(std::string_view text);

// True when the descriptor is a terminal.
bool IsTerminal(int fd);

// The text as it is to be written to the descriptor: its visible form when
// that is a terminal, its bytes unchanged when it is a file or a pipe.
std::string TextFor(int fd, std::string_view text);

}  // namespace platform
