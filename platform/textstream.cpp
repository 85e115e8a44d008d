/*
 * Gathers report text in a fixed buffer and hands it to the descriptor when a write finds the
 * buffer full, on a flush or at close. Binding comes first and settles where the bytes go. The
 * writers for characters and outside text convert their input only at a terminal, then take the
 * same buffered path as plain text. A failed write ends in a fatal error, not a return value.
 */
#include "platform/textstream.h"

#include <cerrno>
#include <unistd.h>

#include "platform/fatal.h"
#include "platform/files.h"
#include "platform/progress.h"
#include "platform/glyphs.h"
#include "platform/visibletext.h"

namespace platform {

void StreamBind(TextStream& stream, int fd, bool ownsFd) {
  stream.Fd = fd;
  stream.OwnsFd = ownsFd;
  // Bytes still buffered from an earlier binding are dropped here, not written, so flush before
  // binding again.
  stream.Used = 0;
  stream.AtTerminal = false;
}

void StreamCreate(TextStream& stream, const std::string& name) {
  if (name.empty()) {
    StreamBind(stream, StandardOutput, false);
    // Set after the bind, which turns the flag off.
    stream.AtTerminal = IsTerminal(StandardOutput);
    return;
  }
  int fd = CreateOrTruncate(name);
  if (fd < 0) FatalErrno(-fd, "create report file");
  StreamBind(stream, fd, true);
}

void StreamFlush(TextStream& stream) {
  if (stream.Used == 0) return;
  EndProgress();  // the report may go to the terminal that shows it
  size_t size = stream.Used;
  // The buffer is emptied first, so that nothing is written twice should the
  // fatal error's exit run another flush.
  stream.Used = 0;
  int code = WriteAll(stream.Fd, stream.Buffer.data(), size);
  if (code != 0) FatalError(code, "write report");
}

void StreamWrite(TextStream& stream, std::string_view text) {
  // A text longer than the room left is split: with 4090 bytes used, 10 more go in as 6, a flush,
  // then 4.
  while (!text.empty()) {
    if (stream.Used == stream.Buffer.size()) StreamFlush(stream);
    size_t room = stream.Buffer.size() - stream.Used;
    size_t n = text.size() < room ? text.size() : room;
    text.copy(stream.Buffer.data() + stream.Used, n);
    stream.Used += n;
    text.remove_prefix(n);
  }
}

void StreamWriteChar(TextStream& stream, char c) {
  if (stream.Used == stream.Buffer.size()) StreamFlush(stream);
  stream.Buffer[stream.Used++] = c;
}

void StreamWriteLineEnd(TextStream& stream) { StreamWrite(stream, "\r\n"); }

void StreamWriteCharacters(TextStream& stream, std::string_view codes) {
  if (!stream.AtTerminal) {
    StreamWrite(stream, codes);
    return;
  }
  std::string glyphs;
  for (char c : codes) AppendGlyph(glyphs, static_cast<uint8_t>(c));
  StreamWrite(stream, glyphs);
}

void StreamWriteOutsideText(TextStream& stream, std::string_view text) {
  if (!stream.AtTerminal) {
    StreamWrite(stream, text);
    return;
  }
  StreamWrite(stream, VisibleText(text));
}

void StreamClose(TextStream& stream) {
  StreamFlush(stream);
  if (stream.OwnsFd) {
    int fd = stream.Fd;
    CloseOrFail(fd, "close report file");
  }
  stream.Fd = -1;
}

}  // namespace platform
