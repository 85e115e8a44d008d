// A buffered output text stream over a descriptor: the report's stream.
// Every write is checked; a failure is a fatal input/output error.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

inline constexpr size_t TextStreamBufferSize = 4096;

struct TextStream {
  int Fd = -1;
  bool OwnsFd = false;  // a created file is closed at the end; standard output is not
  // Standard output bound to a terminal: character columns are shown as
  // glyphs and outside texts in their visible form. Never for a report file.
  bool AtTerminal = false;
  size_t Used = 0;
  std::array<char, TextStreamBufferSize> Buffer{};
};

// Binds the stream to standard output (empty name) or creates or truncates
// the named file. A failure to create is a fatal input/output error.
// Standard output that is a terminal sets AtTerminal.
void StreamCreate(TextStream& stream, const std::string& name);

// Binds the stream to an open descriptor (tests, and standard output), with
// AtTerminal off.
void StreamBind(TextStream& stream, int fd, bool ownsFd);

void StreamWrite(TextStream& stream, std::string_view text);
void StreamWriteChar(TextStream& stream, char c);
void StreamWriteLineEnd(TextStream& stream);  // CR LF

// Bytes that the report shows as characters: at a terminal each one as its
// code page 865 glyph in UTF-8, one cell wide; elsewhere the bytes as they
// are.
void StreamWriteCharacters(TextStream& stream, std::string_view codes);

// A text from outside the program, such as a file name: at a terminal in its
// visible form (platform/visibletext.h); elsewhere the bytes as they are.
void StreamWriteOutsideText(TextStream& stream, std::string_view text);

// Writes out what the buffer holds.
void StreamFlush(TextStream& stream);

// Flushes and, for a created file, closes. Failures are fatal.
void StreamClose(TextStream& stream);

}  // namespace platform
