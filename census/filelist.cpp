/*
 * Hands out the names of a run one by one, from a descriptor or from a span of given strings; a
 * negative Fd selects the span. One of the two start functions must set the reader up before
 * NextListedName is called. For a descriptor, Position and Filled bound the unread part of Buffer,
 * which Refill replaces once it is used up.
 */
#include "census/filelist.h"

#include <algorithm>
#include <cstring>

#include "platform/fatal.h"
#include "platform/fileinfo.h"
#include "platform/files.h"

namespace census {

namespace {

// One read of the list; false at its end.
bool Refill(FileListReader& reader) {
  reader.Position = 0;
  reader.Filled = 0;
  long n = platform::ReadSome(reader.Fd, reader.Buffer.data(), reader.Buffer.size());
  if (n < 0) platform::FatalErrno(static_cast<int>(-n), "read file list");
  if (n == 0) reader.Ended = true;
  reader.Filled = static_cast<size_t>(n);
  return n > 0;
}

void Keep(ListedName& name, const char* from, size_t count) {
  name.Text.append(from, count);
  // Judged on the whole text so far, so a name split over two reads is measured as one: 4095 bytes
  // pass, 4096 do not.
  name.Overlong = name.Text.size() > MaxListedNameBytes;
}

}  // namespace

void StartFileList(FileListReader& reader, int fd) {
  reader.Fd = fd;
  reader.Ended = false;
  reader.Filled = reader.Position = 0;
}

void StartGivenNames(FileListReader& reader, std::span<const std::string> names) {
  reader.Fd = -1;
  reader.Given = names;
  reader.NextGiven = 0;
}

bool NextListedName(FileListReader& reader, ListedName& name) {
  name.Text.clear();
  name.Overlong = false;
  if (reader.Fd < 0) {
    if (reader.NextGiven == reader.Given.size()) return false;
    const std::string& given = reader.Given[reader.NextGiven++];
    Keep(name, given.data(), given.size());
    return true;
  }
  bool any = false;  // a byte of this name seen, even if it is its NUL
  for (;;) {
    // Ended is tested first, so nothing more is read once the end was seen. A list of a, NUL, b
    // gives a, then b without its NUL, then false.
    if (reader.Position == reader.Filled && (reader.Ended || !Refill(reader))) return any;
    const char* from = reader.Buffer.data() + reader.Position;
    size_t left = reader.Filled - reader.Position;
    const void* nul = std::memchr(from, '\0', left);
    size_t count = nul ? static_cast<size_t>(static_cast<const char*>(nul) - from) : left;
    Keep(name, from, count);
    any = true;
    reader.Position += count;
    if (nul) {
      ++reader.Position;
      return true;
    }
  }
}

bool ListedNameReady(const FileListReader& reader) {
  if (reader.Ended || reader.Fd < 0) return true;
  size_t left = reader.Filled - reader.Position;
  // Part of a name in the buffer is not enough, since finishing it may need a read that waits.
  return std::memchr(reader.Buffer.data() + reader.Position, '\0', left) != nullptr;
}

int64_t CountListedNames(int fd) {
  if (platform::RegularFileSize(fd) < 0) return -1;
  int64_t start = platform::FilePosition(fd);
  if (start < 0) return -1;
  FileListReader reader;
  StartFileList(reader, fd);
  int64_t names = 0;
  bool open = false;  // bytes after the last NUL
  while (Refill(reader)) {
    std::string_view bytes(reader.Buffer.data(), reader.Filled);
    names += static_cast<int64_t>(std::count(bytes.begin(), bytes.end(), '\0'));
    // Each buffer overwrites this, so the last one decides: a, NUL, b has one NUL and an open
    // name, giving 2.
    open = bytes.back() != '\0';
  }
  platform::SetFilePosition(fd, start, "read file list");
  return names + (open ? 1 : 0);
}

}  // namespace census
