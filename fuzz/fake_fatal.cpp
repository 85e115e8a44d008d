// Ending the program throws, so the fuzz loop can go on; the message lines
// are written as usual (the fuzzer closes standard output and error).
#include <string>
#include <unistd.h>

#include "fuzz/fake_platform.h"
#include "platform/fatal.h"

namespace platform {

void EndProgram(int exitCode) { throw fuzz_support::ProgramEnded{exitCode}; }

// The fuzzer's own allocator reports running out of memory.
void InstallOutOfMemoryHandler() {}

int ErrorCodeOf(int savedErrno) { return savedErrno == 0 ? ErrorDiskFull : savedErrno; }

// No target runs the check, whose exit status this sets.
void SetFatalExitStatus(int) {}

// No target shows it: a fixed text does.
std::string ReasonText(int) { return "error"; }

void FatalError(int code, std::string_view where) {
  std::string line = "Runtime error " + std::to_string(code) + " at " + std::string(where) + ".\r\n";
  ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
  (void)n;
  EndProgram(code);
}

void FatalErrno(int savedErrno, std::string_view where) {
  FatalError(ErrorCodeOf(savedErrno), where);
}

}  // namespace platform
