#include "platform/files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/breakkey.h"
#include "platform/fatal.h"

namespace platform {

int FileOpenMode = ModeReadWrite;

int OpenExisting(const std::string& name, int mode) {
  int access = mode == ModeReadOnly ? O_RDONLY : O_RDWR;
  int fd;
  do {
    fd = ::open(name.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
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
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

bool CanOpenExisting(const std::string& name, int mode) {
  int fd = OpenExisting(name, mode);
  if (fd < 0) return false;
  CloseOrFail(fd, "close file");
  return true;
}

bool IsExistingFile(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool IsExistingDirectory(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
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
  } while (fd < 0 && errno == EINTR);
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

int WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrorCodeOf(errno);
    }
    if (n == 0) return ErrorDiskFull;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace platform
