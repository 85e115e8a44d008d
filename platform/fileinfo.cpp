/*
 * Thin wrappers over descriptor and processor queries: a failure comes back as a value, except
 * that a failed move of the file position ends the program.
 */
#include "platform/fileinfo.h"

#include <cerrno>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fatal.h"

namespace platform {

ReadAtFault ReadAtFaultHook = nullptr;

int64_t RegularFileSize(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

long ReadAt(int fd, void* buffer, size_t size, int64_t offset) {
  if (ReadAtFaultHook != nullptr) {
    long fault = ReadAtFaultHook(offset);
    if (fault < 0) return fault;
  }
  for (;;) {
    ssize_t n = ::pread(fd, buffer, size, static_cast<off_t>(offset));
    // A short count is returned as it is, so a caller wanting more must ask again at offset plus
    // count.
    if (n >= 0) return static_cast<long>(n);
    if (errno != EINTR) return -errno;
  }
}

int64_t FilePosition(int fd) { return static_cast<int64_t>(::lseek(fd, 0, SEEK_CUR)); }

void SetFilePosition(int fd, int64_t offset, const char* where) {
  if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) FatalErrno(errno, where);
}

int UsableProcessorCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // This fails where the kernel's mask is wider than cpu_set_t; the online count then stands in,
  // ignoring affinity.
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

}  // namespace platform
