// The file layer: opening, reading, creating and closing files by name, over
// POSIX descriptors. Names are handed to the system whole.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/stat.h>

#include "platform/standarddescriptors.h"

namespace platform {

// Access mode in which existing files are opened: 0 read only, 2 read and
// write (the value at program start). Process-wide, as the DOS file layer kept
// it; the parser and the driver switch it around their opens.
extern int FileOpenMode;

inline constexpr int ModeReadOnly = 0;
inline constexpr int ModeReadWrite = 2;

// Opens an existing file for reading (mode 0) or reading and writing (2).
// Returns the descriptor, or -errno. A directory is refused with -EISDIR.
// Opening a FIFO for reading waits for its writer, as reading it would.
int OpenExisting(const std::string& name, int mode);

// Whether an existing file (not a directory) of that name can be opened in
// the given mode: 0 when it can, else the errno of the failure (EISDIR for
// a directory). Only a regular file is opened to find out, and closed
// again; a FIFO, a device or a socket is never opened and can be opened
// when it is found, so that the input is opened once, by the census, and
// nothing is lost or waited on before.
int ProbeExisting(const std::string& name, int mode);

inline bool CanOpenExisting(const std::string& name, int mode) { return ProbeExisting(name, mode) == 0; }

// True when a file of that name is there but its permissions keep it from
// being opened for reading: a file that exists, whose open fails with the
// reason.
inline bool IsKeptFromReading(const std::string& name) {
  int error = ProbeExisting(name, ModeReadOnly);
  return error == EACCES || error == EPERM;
}

// Gives each of standard input, output and error that is closed a
// descriptor on which every transfer fails (EBADF), so that no file the
// program opens can take its number and receive what was meant for it, and
// a report written to a closed standard output still fails. The closed
// descriptor's names (/dev/stdout, /dev/fd/1, /proc/self/fd/1 and any link
// to them) stay what they are for other programs: names of no file. Every
// function here that takes a name treats them so (ENOENT).
void ReserveStandardDescriptors();

// What the command line needs to know about a name.
// Exists and is no directory, whatever the open mode (FileExists of the
// environment services asks whether it opens in the current one).
bool IsExistingNonDirectory(const std::string& name);
bool IsExistingDirectory(const std::string& name);
// A regular file (after symbolic links): not a FIFO, device, socket or
// directory, so opening and reading it never waits on anything.
bool IsRegularFile(const std::string& name);

// Reads up to size bytes. Returns the count (0 at the end of the stream) or
// -errno. An interrupted read is retried unless a break is pending, in which
// case the program ends by the break.
long ReadSome(int fd, void* buffer, size_t size);

// ReadSome with a limit on the wait: when nothing has arrived within
// timeoutMs, returns 0 with timedOut set, nothing read. Where the wait
// itself cannot be made, the read waits as ReadSome does.
long ReadSomeWithin(int fd, void* buffer, size_t size, int timeoutMs, bool& timedOut);

// Creates the named file with mode 0666 less the umask, or truncates it.
// Returns the descriptor or -errno.
int CreateOrTruncate(const std::string& name);

// True when the descriptor and the named file are the same file (the same
// device and inode). False when the name does not exist.
bool IsSameFile(int fd, const std::string& name);

// The text of the symbolic link of that name; empty when the name is no
// symbolic link or cannot be read.
std::string SymbolicLinkTarget(const std::string& name);

// The absolute path of the file open on fd, as the system knows it; empty
// when it cannot tell.
std::string PathOfOpenFile(int fd);

// stat, except that a name leading to a standard descriptor closed at start
// (/dev/stdout, /dev/fd/1, /proc/self/fd/1) does not exist, as it does not
// for any other program: 0, or -errno. Safe on any thread.
int StatName(const std::string& name, struct stat& st);

// Opens the name with the open flags given (never as the controlling
// terminal, closed on exec) and fills st with the status of the file
// opened: the descriptor, or -errno. An interrupted open is made again;
// with untilBreak, not once Ctrl-C is pending. Safe on any thread.
int OpenWithStatus(const std::string& name, int flags, struct stat& st, bool untilBreak);

// Closes a descriptor; a failure is a fatal input/output error at 'where'.
void CloseOrFail(int fd, const char* where);

// Writes what it can of size bytes and drops any failure: for the last words
// of a program on its way out (the fatal line, "^C", the terminal's
// restore), where no error is left to report. Async-signal-safe.
void WriteBestEffort(int fd, const char* data, size_t size);

// Writes all of size bytes. Returns 0, or the error code of the fatal
// message (errno, or 101 for a write that stored fewer bytes than asked).
int WriteAll(int fd, const void* data, size_t size);

}  // namespace platform

