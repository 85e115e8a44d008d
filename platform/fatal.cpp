#include "platform/fatal.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace platform {

void EndProgram(int exitCode) { std::exit(exitCode); }

int ErrorCodeOf(int savedErrno) {
  switch (savedErrno) {
    case ENOSPC:
    case EDQUOT:
      return ErrorDiskFull;
    case ENOMEM:
      return ErrorNoMemory;
    case 0:
      return ErrorDiskFull;  // a short write reports no errno
    default:
      return savedErrno;
  }
}

void FatalError(int code, std::string_view where) {
  // The exit status holds only 8 bits; every code we produce is below 256,
  // but keep a failure from ever turning into 0.
  if (code <= 0 || code > 255) code = 255;
  std::string line = "Runtime error ";
  line += static_cast<char>('0' + code / 100);
  line += static_cast<char>('0' + code / 10 % 10);
  line += static_cast<char>('0' + code % 10);
  line += " at ";
  line += where;
  line += ".\r\n";
  // Written straight to the descriptor: the report's own buffer may be what
  // failed. A failure here has nowhere left to be reported.
  std::string_view rest = line;
  while (!rest.empty()) {
    ssize_t n = ::write(STDOUT_FILENO, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    rest.remove_prefix(static_cast<size_t>(n));
  }
  EndProgram(code);
}

void FatalErrno(int savedErrno, std::string_view where) {
  FatalError(ErrorCodeOf(savedErrno), where);
}

}  // namespace platform
