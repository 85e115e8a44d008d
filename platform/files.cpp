#include "platform/files.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/breakkey.h"
#include "platform/fatal.h"

namespace platform {

int FileOpenMode = ModeReadWrite;

namespace {

// The identities (device, inode) of the stand-ins put on standard
// descriptors that were closed at start; unused entries hold no identity.
struct FileIdentity {
  bool Used = false;
  dev_t Device = 0;
  ino_t Inode = 0;
};
std::array<FileIdentity, 3> closedAtStart{};
// The closed descriptors that only /dev/null could stand in for: its
// identity is that of every /dev/null, so their names are told by the way
// they lead instead.
std::array<bool, 3> nullStandIn{};

bool IsClosedStandardDescriptor(const struct stat& st) {
  for (const FileIdentity& id : closedAtStart)
    if (id.Used && id.Device == st.st_dev && id.Inode == st.st_ino) return true;
  return false;
}

bool SameFileByName(const std::string& a, const char* b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// The entry of the process's own descriptor directory that a name's last
// step reaches, following its symbolic links; -1 when it reaches none.
int OwnDescriptorEntryOf(const std::string& name) {
  std::string path = name;
  for (int links = 0; links < 40; ++links) {
    size_t slash = path.rfind('/');
    std::string directory = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    if (last.size() == 1 && last[0] >= '0' && last[0] <= '2' && SameFileByName(directory, "/proc/self/fd"))
      return last[0] - '0';
    char target[4096];
    ssize_t n = ::readlink((directory + "/" + last).c_str(), target, sizeof target);
    if (n <= 0 || static_cast<size_t>(n) == sizeof target) return -1;
    std::string link(target, static_cast<size_t>(n));
    path = link[0] == '/' ? link : directory + "/" + link;
  }
  return -1;
}

bool NamesNullStandIn(const std::string& name) {
  int entry = OwnDescriptorEntryOf(name);
  return entry >= 0 && nullStandIn[static_cast<size_t>(entry)];
}

// Mostly no standard descriptor was closed, and then no name needs looking
// up.
bool AnyStandIn() {
  for (size_t fd = 0; fd < closedAtStart.size(); ++fd)
    if (closedAtStart[fd].Used || nullStandIn[fd]) return true;
  return false;
}

// Whether the file st of that name stands in for a standard descriptor
// closed at start, by its identity or by the way its name leads.
bool IsStandIn(const std::string& name, const struct stat& st) {
  return AnyStandIn() && (IsClosedStandardDescriptor(st) || NamesNullStandIn(name));
}

bool NamesClosedStandardDescriptor(const std::string& name) {
  struct stat st {};
  return AnyStandIn() && ::stat(name.c_str(), &st) == 0 && IsStandIn(name, st);
}

}  // namespace

int StatName(const std::string& name, struct stat& st) {
  if (::stat(name.c_str(), &st) != 0) return -errno;
  return IsStandIn(name, st) ? -ENOENT : 0;
}

int OpenWithStatus(const std::string& name, int flags, struct stat& st, bool untilBreak) {
  int fd;
  do {
    fd = ::open(name.c_str(), flags | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR && !(untilBreak && BreakRequested()));
  if (fd < 0) return -errno;
  if (::fstat(fd, &st) != 0) {
    int e = errno;
    ::close(fd);
    return -e;
  }
  return fd;
}

namespace {

// A file of its own that no name of the file system leads to, held by a
// descriptor on which every read and write fails (EBADF): a path-only
// descriptor on an anonymous memory file. -1 where the system has none.
int UniqueDeadDescriptor() {
  int memory = ::memfd_create("closed", MFD_CLOEXEC);
  if (memory < 0) return -1;
  std::string link = "/proc/self/fd/" + std::to_string(memory);
  int pathOnly = ::open(link.c_str(), O_PATH | O_CLOEXEC);
  ::close(memory);
  return pathOnly;
}

// The stand-in where a unique one cannot be had: /dev/null opened in the
// direction the descriptor is never used in, so that reads from a
// write-only and writes to a read-only descriptor fail with EBADF.
int NullDescriptorFacingAway(int fd) {
  return ::open("/dev/null", (fd == 0 ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
}

int OpenExistingWith(const std::string& name, int mode, int extraFlags) {
  if (NamesClosedStandardDescriptor(name)) return -ENOENT;
  int access = mode == ModeReadOnly ? O_RDONLY : O_RDWR;
  struct stat st {};
  int fd = OpenWithStatus(name, access | extraFlags, st, true);
  if (fd < 0) return fd;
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

int ProbeExisting(const std::string& name, int mode) {
  struct stat st {};
  if (int error = StatName(name, st); error != 0) return -error;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  // Opening anything but a regular file can take what it holds: a FIFO's
  // writer would be let in and its data dropped with the pipe, a device
  // might act. Such a file exists when it is found; the one open is the
  // census's.
  if (!S_ISREG(st.st_mode)) return 0;
  int fd = OpenExistingWith(name, mode, O_NONBLOCK);
  if (fd < 0) return -fd;
  CloseOrFail(fd, "close file");
  return 0;
}

void ReserveStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int spare = UniqueDeadDescriptor();
    if (spare < 0) spare = NullDescriptorFacingAway(fd);
    if (spare < 0) continue;
    if (spare != fd) {
      ::dup2(spare, fd);  // without close-on-exec, as a standard descriptor
      ::close(spare);
    } else {
      ::fcntl(fd, F_SETFD, 0);
    }
    // Only a stand-in of its own can be known by its identity; /dev/null is
    // a name of its own that must keep working.
    struct stat st {};
    if (::fstat(fd, &st) != 0) continue;
    if (S_ISCHR(st.st_mode)) {
      nullStandIn[static_cast<size_t>(fd)] = true;
    } else {
      closedAtStart[static_cast<size_t>(fd)] = {true, st.st_dev, st.st_ino};
    }
  }
}

bool IsExistingNonDirectory(const std::string& name) {
  struct stat st {};
  return StatName(name, st) == 0 && !S_ISDIR(st.st_mode);
}

bool IsExistingDirectory(const std::string& name) {
  struct stat st {};
  return StatName(name, st) == 0 && S_ISDIR(st.st_mode);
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

long ReadSomeWithin(int fd, void* buffer, size_t size, int timeoutMs, bool& timedOut) {
  timedOut = false;
  pollfd wait{fd, POLLIN, 0};
  int ready = ::poll(&wait, 1, timeoutMs);
  if (ready == 0) {
    timedOut = true;
    return 0;
  }
  if (ready < 0 && errno == EINTR) {
    CheckBreak();
    timedOut = true;  // the caller comes back, as after a wait that ran out
    return 0;
  }
  return ReadSome(fd, buffer, size);
}

int CreateOrTruncate(const std::string& name) {
  if (NamesClosedStandardDescriptor(name)) return -ENOENT;
  int fd;
  do {
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR && !BreakRequested());
  CheckBreak();  // Ctrl-C while waiting for a FIFO's reader
  return fd < 0 ? -errno : fd;
}

bool IsSameFile(int fd, const std::string& name) {
  struct stat a {}, b {};
  if (::fstat(fd, &a) != 0 || StatName(name, b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string SymbolicLinkTarget(const std::string& name) {
  std::string target(4096, '\0');
  for (;;) {
    ssize_t n = ::readlink(name.c_str(), target.data(), target.size());
    if (n < 0) return {};
    if (static_cast<size_t>(n) < target.size()) {
      target.resize(static_cast<size_t>(n));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

std::string PathOfOpenFile(int fd) {
  std::string target = SymbolicLinkTarget("/proc/self/fd/" + std::to_string(fd));
  // Anything else (a pipe, a socket) is no path.
  return !target.empty() && target[0] == '/' ? target : std::string();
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
