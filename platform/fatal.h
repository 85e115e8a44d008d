// The program's one way of ending: orderly ends, parameter errors, and the
// fatal input/output error with its "Runtime error NNN at WHERE." line.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Exit codes of the program.
inline constexpr int ExitSuccess = 0;
inline constexpr int ExitNoHelp = 1;       // help file missing or too long
inline constexpr int ExitParamError = 2;   // every parameter error
inline constexpr int ExitBreak = 255;      // Ctrl-C

// Error codes of fatal errors that are not the system's errno.
inline constexpr int ErrorDiskFull = 101;  // a write stored fewer bytes than asked
inline constexpr int ErrorNoMemory = 203;  // the heap could not supply a block

// Ends the program with the given exit code. Handlers registered with
// atexit (the terminal's restore among them) run.
[[noreturn]] void EndProgram(int exitCode);

// Writes "Runtime error NNN at WHERE." and a line end to standard error and
// ends the program with exit code NNN. WHERE names the operation that failed
// so that a person can tell what went wrong ("write report", "read input").
[[noreturn]] void FatalError(int code, std::string_view where);

// A run whose exit status has a meaning of its own (the check's 0, 1 and
// 2, where 1 is a finding) ends every fatal error with this status instead
// of its error code, which the line still names. 0: the error code.
void SetFatalExitStatus(int status);

// FatalError for a failed system call: the code is errno, except that ENOSPC
// and EDQUOT are reported as a full disk (101) and ENOMEM as 203.
[[noreturn]] void FatalErrno(int savedErrno, std::string_view where);

// Makes a failed allocation anywhere in the program the fatal error 203
// instead of an abort.
void InstallOutOfMemoryHandler();

// Maps errno to the error code of the fatal message (see FatalErrno).
int ErrorCodeOf(int savedErrno);

// The system's text for an errno, as the C library gives it.
std::string ReasonText(int error);

}  // namespace platform
