#include "platform/listedfile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"

namespace platform {

namespace {

ListedFile Failure(int error) { return {.Kind = ListedKind::Failed, .Error = error}; }

}  // namespace

ListedFile OpenListedFile(const std::string& name) {
  struct stat st {};
  if (int error = StatName(name, st); error != 0) return Failure(-error);
  if (S_ISDIR(st.st_mode)) return Failure(EISDIR);
  if (!S_ISREG(st.st_mode)) return {.Kind = ListedKind::Special};
  // The name may have been given to another file between the look-up and
  // the open: what counts is the file opened.
  int fd = OpenWithStatus(name, O_RDONLY, st, false);
  if (fd < 0) return Failure(-fd);
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return S_ISDIR(st.st_mode) ? Failure(EISDIR) : ListedFile{.Kind = ListedKind::Special};
  }
  return {.Kind = ListedKind::Regular, .Fd = fd, .Size = static_cast<int64_t>(st.st_size)};
}

int CloseListedFile(int fd) { return ::close(fd) == 0 ? 0 : errno; }

}  // namespace platform
