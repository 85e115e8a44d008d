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
  size_t Used = 0;
  std::array<char, TextStreamBufferSize> Buffer{};
};

// Binds the stream to standard output (empty name) or creates or truncates
// the named file. A failure to create is a fatal input/output error.
void StreamCreate(TextStream& stream, const std::string& name);

// Binds the stream to an open descriptor (tests, and standard output).
void StreamBind(TextStream& stream, int fd, bool ownsFd);

void StreamWrite(TextStream& stream, std::string_view text);
void StreamWriteChar(TextStream& stream, char c);
void StreamWriteLineEnd(TextStream& stream);  // CR LF

// Writes out what the buffer holds.
void StreamFlush(TextStream& stream);

// Flushes and, for a created file, closes. Failures are fatal.
void StreamClose(TextStream& stream);

}  // namespace platform
