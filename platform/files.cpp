#include "platform/files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/breakkey.h"
#include "platform/fatal.h"

namespace platform {

int FileOpenMode = ModeReadWrite;

namespace {

int OpenExistingWith(const std::string& name, int mode, int extraFlags) {
  int access = mode == ModeReadOnly ? O_RDONLY : O_RDWR;
  int fd;
  do {
    fd = ::open(name.c_str(), access | extraFlags | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR && !BreakRequested());
  if (fd < 0) return -errno;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int e = errno;
    ::close(fd);
    return -e;
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return -EISDIR;
  }
  return fd;
}

}  // namespace

int OpenExisting(const std::string& name, int mode) {
  int fd = OpenExistingWith(name, mode, 0);
  CheckBreak();  // Ctrl-C while waiting for a FIFO's writer
  return fd;
}

bool CanOpenExisting(const std::string& name, int mode) {
  int fd = OpenExistingWith(name, mode, O_NONBLOCK);
  if (fd < 0) return false;
  CloseOrFail(fd, "close file");
  return true;
}

void ReserveStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // Opened in the direction the descriptor is never used in: reads from a
    // write-only and writes to a read-only descriptor fail with EBADF.
    int spare = ::open("/dev/null", (fd == 0 ? O_WRONLY : O_RDONLY));
    if (spare >= 0 && spare != fd) {
      ::dup2(spare, fd);
      ::close(spare);
    }
  }
}

bool IsExistingFile(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool IsExistingDirectory(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

long ReadSome(int fd, void* buffer, size_t size) {
  for (;;) {
    ssize_t n = ::read(fd, buffer, size);
    if (n >= 0) return static_cast<long>(n);
    if (errno != EINTR) return -errno;
    CheckBreak();
  }
}

int CreateOrTruncate(const std::string& name) {
  int fd;
  do {
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR && !BreakRequested());
  CheckBreak();  // Ctrl-C while waiting for a FIFO's reader
  return fd < 0 ? -errno : fd;
}

bool IsSameFile(int fd, const std::string& name) {
  struct stat a {}, b {};
  if (::fstat(fd, &a) != 0 || ::stat(name.c_str(), &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void CloseOrFail(int fd, const char* where) {
  // EINTR from close leaves the descriptor closed on Linux; it is no failure.
  if (::close(fd) != 0 && errno != EINTR) FatalErrno(errno, where);
}

void WriteBestEffort(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<size_t>(n);
  }
}

int WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno != EINTR) return ErrorCodeOf(errno);
      CheckBreak();  // Ctrl-C while a pipe or a terminal holds the write back
      continue;
    }
    if (n == 0) return ErrorDiskFull;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace platform
