// The files of a run over a list of names, opened and read on any thread:
// nothing here waits on anything but the disk, ends the program or touches
// the terminal, and every failure comes back as a value.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

enum class ListedKind {
  Regular,  // open, with its size
  Special,  // a FIFO, a device or a socket: not opened, since opening may wait or act
  Failed,   // Error holds the errno; a directory is EISDIR
};

struct ListedFile {
  ListedKind Kind = ListedKind::Failed;
  int Fd = -1;
  int64_t Size = 0;
  int Error = 0;
};

// Looks the name up and opens it read only when it is a regular file. A
// name of a standard descriptor closed at start is a name of no file, as
// for a single input.
ListedFile OpenListedFile(const std::string& name);

// Closes the descriptor; returns 0 or the errno of the failure.
int CloseListedFile(int fd);

}  // namespace platform
