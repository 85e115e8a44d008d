// What the census needs to know of its input's descriptor, and positional
// reads of a regular file, safe to make from several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// The size of the regular file open on fd; -1 when fd is not a regular file
// (a pipe, a terminal, a device, a socket) or cannot be asked.
int64_t RegularFileSize(int fd);

// Reads up to size bytes at offset without moving the file position.
// Returns the count (0 at the end of the file) or -errno. An interrupted
// read is retried; the caller watches for a break itself, since this may
// run on a worker thread, which must never end the program.
long ReadAt(int fd, void* buffer, size_t size, int64_t offset);

// The descriptor's file position; -1 when it has none.
int64_t FilePosition(int fd);

// Moves the descriptor's file position; a failure is fatal at 'where'.
void SetFilePosition(int fd, int64_t offset, const char* where);

// The processors the program may run on (its affinity mask); at least 1.
int UsableProcessorCount();

// A test seam: when set, every ReadAt first asks it; a negative return is
// taken as the read's -errno, 0 lets the read go on. Called from any thread.
using ReadAtFault = long (*)(int64_t offset);
extern ReadAtFault ReadAtFaultHook;

}  // namespace platform
