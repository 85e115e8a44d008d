#include "platform/fatal.h"

#include <atomic>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <unistd.h>

#include "platform/files.h"
#include "platform/progress.h"
#include "platform/visibletext.h"

namespace platform {

void EndProgram(int exitCode) { std::exit(exitCode); }

std::string ReasonText(int error) {
  char buffer[256];
  // The GNU form: the text may be a static string rather than the buffer.
  return ::strerror_r(error, buffer, sizeof buffer);
}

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

namespace {
// Set once by the driver before any worker starts; read by whichever
// thread meets the error.
std::atomic<int> FatalExitStatus{0};
}  // namespace

void SetFatalExitStatus(int status) { FatalExitStatus.store(status); }

void FatalError(int code, std::string_view where) {
  // The exit status holds only 8 bits; every code we produce is below 256,
  // but keep a failure from ever turning into 0.
  if (code <= 0 || code > 255) code = 255;
  // Built without the heap: running out of memory is one of the errors.
  // Standard error keeps the line out of a report piped on standard output,
  // and still reaches the user when standard output is what failed.
  const int out = StandardError;
  char line[512];
  size_t used = 0;
  auto append = [&](std::string_view text) {
    for (char c : text)
      if (used < sizeof line) line[used++] = c;
  };
  append("Runtime error ");
  const char digits[3] = {static_cast<char>('0' + code / 100),
                          static_cast<char>('0' + code / 10 % 10),
                          static_cast<char>('0' + code % 10)};
  append(std::string_view(digits, 3));
  append(" at ");
  // Whatever the place ever names must not act on a terminal.
  std::string_view place = where.substr(0, 100);
  if (IsTerminal(out)) {
    used += WriteVisible(place, std::span(line + used, sizeof line - used));
  } else {
    append(place);
  }
  append(".\r\n");
  EndProgress();
  // Written straight to the descriptor: the report's own buffer may be what
  // failed. A failure here has nowhere left to be reported.
  WriteBestEffort(out, line, used);
  int status = FatalExitStatus.load();
  EndProgram(status != 0 ? status : code);
}

void InstallOutOfMemoryHandler() {
  std::set_new_handler([] { FatalError(ErrorNoMemory, "allocate memory"); });
}

void FatalErrno(int savedErrno, std::string_view where) {
  FatalError(ErrorCodeOf(savedErrno), where);
}

}  // namespace platform
