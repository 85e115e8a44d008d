/* A preloaded library for the fault sweep of the whole program: it makes the
 * N-th call of one I/O function fail with a chosen errno, or move only one
 * byte, and notes that it did. Every other call goes through unchanged.
 *
 *   QUILVEN_FAULT=FUNCTION:N:FAULT  FAULT is an errno name (EIO, ENOSPC,
 *                                   EINTR, ...) or "short"
 *   QUILVEN_FAULT_LOG=PATH          receives "hit FUNCTION N FAULT" when the
 *                                   fault is made, and at exit one line
 *                                   "calls FUNCTION COUNT" a function called
 *
 * A function here is a family of entry points: "open" counts open, open64,
 * openat and their fortified forms as one, so the N-th opening fails
 * whichever entry the C library or the compiler chose. A failed close still
 * closes the descriptor, as Linux does. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

enum Family {
  FOpen, FRead, FPread, FWrite, FClose, FFstat, FStat, FLstat, FFstatat, FLseek, FGetcwd,
  FReadlink, FPoll, FTcgetattr, FTcsetattr, FTcflush, FIoctl, FDup2, FIsatty, FMemfdCreate,
  FamilyCount
};

static const char* const FamilyNames[FamilyCount] = {
    "open",   "read",     "pread", "write",     "close",     "fstat",   "stat",  "lstat", "fstatat",
    "lseek",  "getcwd",   "readlink", "poll",   "tcgetattr", "tcsetattr", "tcflush", "ioctl", "dup2",
    "isatty", "memfd_create"};

static struct {
  const char* Name;
  int Value;
} const Errnos[] = {
    {"EIO", EIO},     {"ENOSPC", ENOSPC}, {"EINTR", EINTR}, {"EAGAIN", EAGAIN}, {"EBADF", EBADF},
    {"ENOMEM", ENOMEM}, {"ENOENT", ENOENT}, {"EBUSY", EBUSY}, {"ERANGE", ERANGE}, {"EACCES", EACCES},
    {"ENOTTY", ENOTTY}, {"EMFILE", EMFILE},
};

static int chosen = -1;      /* the family to fail, -1 for none */
static long chosenCall = 0;  /* which call of it, from 1 */
static int chosenErrno = 0;  /* 0: a short transfer */
static char faultText[32];
static char logPath[4096];
static long calls[FamilyCount];

/* Written with system calls of its own, so the log never counts as a call. */
static void AppendLog(const char* line) {
  if (logPath[0] == 0) return;
  int fd = (int)syscall(SYS_openat, AT_FDCWD, logPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  syscall(SYS_write, fd, line, strlen(line));
  syscall(SYS_close, fd);
}

__attribute__((constructor)) static void ReadSetting(void) {
  const char* log = getenv("QUILVEN_FAULT_LOG");
  if (log != NULL && strlen(log) < sizeof logPath) strcpy(logPath, log);
  const char* setting = getenv("QUILVEN_FAULT");
  if (setting == NULL) return;
  char name[32];
  long n = 0;
  if (sscanf(setting, "%31[^:]:%ld:%31s", name, &n, faultText) != 3) return;
  for (int f = 0; f < FamilyCount; ++f)
    if (strcmp(FamilyNames[f], name) == 0) chosen = f;
  chosenCall = n;
  if (strcmp(faultText, "short") != 0) {
    chosenErrno = -1;
    for (size_t i = 0; i < sizeof Errnos / sizeof Errnos[0]; ++i)
      if (strcmp(Errnos[i].Name, faultText) == 0) chosenErrno = Errnos[i].Value;
    if (chosenErrno < 0) chosen = -1;
  }
}

__attribute__((destructor)) static void WriteCounts(void) {
  char line[64];
  for (int f = 0; f < FamilyCount; ++f) {
    long n = __atomic_load_n(&calls[f], __ATOMIC_SEQ_CST);
    if (n == 0) continue;
    snprintf(line, sizeof line, "calls %s %ld\n", FamilyNames[f], n);
    AppendLog(line);
  }
}

/* Counts the call; true when it is the one to fail (and notes that). */
static int Faulted(enum Family f) {
  long n = __atomic_add_fetch(&calls[f], 1, __ATOMIC_SEQ_CST);
  if ((int)f != chosen || n != chosenCall) return 0;
  int saved = errno;
  char line[96];
  snprintf(line, sizeof line, "hit %s %ld %s\n", FamilyNames[f], n, faultText);
  AppendLog(line);
  errno = saved;
  return 1;
}

static int Fail(void) {
  errno = chosenErrno;
  return -1;
}

#define REAL(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

/* A call whose fault is an errno fails without being made; a short
 * transfer has no meaning for it, so it then goes through. */
#define FAIL_UNLESS_SHORT(family)          \
  do {                                     \
    if (Faulted(family) && chosenErrno != 0) return Fail(); \
  } while (0)

static int OpenMode(int flags, va_list args) {
  return (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, int) : 0;
}

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  int mode = OpenMode(flags, args);
  va_end(args);
  FAIL_UNLESS_SHORT(FOpen);
  return REAL(open)(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  int mode = OpenMode(flags, args);
  va_end(args);
  FAIL_UNLESS_SHORT(FOpen);
  return REAL(open64)(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  int mode = OpenMode(flags, args);
  va_end(args);
  FAIL_UNLESS_SHORT(FOpen);
  return REAL(openat)(dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  int mode = OpenMode(flags, args);
  va_end(args);
  FAIL_UNLESS_SHORT(FOpen);
  return REAL(openat64)(dir, path, flags, mode);
}

/* The fortified forms, which the headers declare only when they use them. */
typedef int (*CheckedOpen)(const char*, int);

int __open_2(const char* path, int flags) {
  FAIL_UNLESS_SHORT(FOpen);
  return ((CheckedOpen)dlsym(RTLD_NEXT, "__open_2"))(path, flags);
}

int __open64_2(const char* path, int flags) {
  FAIL_UNLESS_SHORT(FOpen);
  return ((CheckedOpen)dlsym(RTLD_NEXT, "__open64_2"))(path, flags);
}

typedef int (*CheckedPpoll)(struct pollfd*, nfds_t, const struct timespec*, const sigset_t*, size_t);

int __ppoll_chk(struct pollfd* fds, nfds_t count, const struct timespec* timeout,
                const sigset_t* mask, size_t size) {
  FAIL_UNLESS_SHORT(FPoll);
  return ((CheckedPpoll)dlsym(RTLD_NEXT, "__ppoll_chk"))(fds, count, timeout, mask, size);
}

typedef int (*CheckedPoll)(struct pollfd*, nfds_t, int, size_t);

int __poll_chk(struct pollfd* fds, nfds_t count, int timeout, size_t size) {
  FAIL_UNLESS_SHORT(FPoll);
  return ((CheckedPoll)dlsym(RTLD_NEXT, "__poll_chk"))(fds, count, timeout, size);
}

typedef ssize_t (*CheckedReadlink)(const char*, char*, size_t, size_t);

ssize_t __readlink_chk(const char* path, char* buffer, size_t size, size_t room) {
  FAIL_UNLESS_SHORT(FReadlink);
  return ((CheckedReadlink)dlsym(RTLD_NEXT, "__readlink_chk"))(path, buffer, size, room);
}

int creat(const char* path, mode_t mode) {
  FAIL_UNLESS_SHORT(FOpen);
  return REAL(creat)(path, mode);
}

/* A short transfer moves one byte of what was asked. */
static size_t Shortened(int faulted, size_t count) { return faulted && count > 1 ? 1 : count; }

ssize_t read(int fd, void* buffer, size_t count) {
  int faulted = Faulted(FRead);
  if (faulted && chosenErrno != 0) return Fail();
  return REAL(read)(fd, buffer, Shortened(faulted, count));
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
  int faulted = Faulted(FPread);
  if (faulted && chosenErrno != 0) return Fail();
  return REAL(pread)(fd, buffer, Shortened(faulted, count), offset);
}

ssize_t pread64(int fd, void* buffer, size_t count, off64_t offset) {
  int faulted = Faulted(FPread);
  if (faulted && chosenErrno != 0) return Fail();
  return REAL(pread64)(fd, buffer, Shortened(faulted, count), offset);
}

ssize_t write(int fd, const void* buffer, size_t count) {
  int faulted = Faulted(FWrite);
  if (faulted && chosenErrno != 0) return Fail();
  return REAL(write)(fd, buffer, Shortened(faulted, count));
}

int close(int fd) {
  int faulted = Faulted(FClose);
  int result = REAL(close)(fd);
  if (faulted && chosenErrno != 0) return Fail();
  return result;
}

int fstat(int fd, struct stat* st) {
  FAIL_UNLESS_SHORT(FFstat);
  return REAL(fstat)(fd, st);
}

int fstat64(int fd, struct stat64* st) {
  FAIL_UNLESS_SHORT(FFstat);
  return REAL(fstat64)(fd, st);
}

int stat(const char* path, struct stat* st) {
  FAIL_UNLESS_SHORT(FStat);
  return REAL(stat)(path, st);
}

int stat64(const char* path, struct stat64* st) {
  FAIL_UNLESS_SHORT(FStat);
  return REAL(stat64)(path, st);
}

int lstat(const char* path, struct stat* st) {
  FAIL_UNLESS_SHORT(FLstat);
  return REAL(lstat)(path, st);
}

int lstat64(const char* path, struct stat64* st) {
  FAIL_UNLESS_SHORT(FLstat);
  return REAL(lstat64)(path, st);
}

int fstatat(int dir, const char* path, struct stat* st, int flags) {
  FAIL_UNLESS_SHORT(FFstatat);
  return REAL(fstatat)(dir, path, st, flags);
}

int fstatat64(int dir, const char* path, struct stat64* st, int flags) {
  FAIL_UNLESS_SHORT(FFstatat);
  return REAL(fstatat64)(dir, path, st, flags);
}

int statx(int dir, const char* path, int flags, unsigned mask, struct statx* st) {
  FAIL_UNLESS_SHORT(FFstatat);
  return REAL(statx)(dir, path, flags, mask, st);
}

off_t lseek(int fd, off_t offset, int whence) {
  if (Faulted(FLseek) && chosenErrno != 0) return Fail();
  return REAL(lseek)(fd, offset, whence);
}

off64_t lseek64(int fd, off64_t offset, int whence) {
  if (Faulted(FLseek) && chosenErrno != 0) return Fail();
  return REAL(lseek64)(fd, offset, whence);
}

char* getcwd(char* buffer, size_t size) {
  if (Faulted(FGetcwd) && chosenErrno != 0) {
    errno = chosenErrno;
    return NULL;
  }
  return REAL(getcwd)(buffer, size);
}

ssize_t readlink(const char* path, char* buffer, size_t size) {
  FAIL_UNLESS_SHORT(FReadlink);
  return REAL(readlink)(path, buffer, size);
}

ssize_t readlinkat(int dir, const char* path, char* buffer, size_t size) {
  FAIL_UNLESS_SHORT(FReadlink);
  return REAL(readlinkat)(dir, path, buffer, size);
}

int poll(struct pollfd* fds, nfds_t count, int timeout) {
  FAIL_UNLESS_SHORT(FPoll);
  return REAL(poll)(fds, count, timeout);
}

int ppoll(struct pollfd* fds, nfds_t count, const struct timespec* timeout, const sigset_t* mask) {
  FAIL_UNLESS_SHORT(FPoll);
  return REAL(ppoll)(fds, count, timeout, mask);
}

int tcgetattr(int fd, struct termios* mode) {
  FAIL_UNLESS_SHORT(FTcgetattr);
  return REAL(tcgetattr)(fd, mode);
}

int tcsetattr(int fd, int when, const struct termios* mode) {
  FAIL_UNLESS_SHORT(FTcsetattr);
  return REAL(tcsetattr)(fd, when, mode);
}

int tcflush(int fd, int queue) {
  FAIL_UNLESS_SHORT(FTcflush);
  return REAL(tcflush)(fd, queue);
}

int ioctl(int fd, unsigned long request, ...) {
  va_list args;
  va_start(args, request);
  void* argument = va_arg(args, void*);
  va_end(args);
  FAIL_UNLESS_SHORT(FIoctl);
  return REAL(ioctl)(fd, request, argument);
}

int dup2(int from, int to) {
  FAIL_UNLESS_SHORT(FDup2);
  return REAL(dup2)(from, to);
}

/* isatty answers 0 on any failure, with errno set. */
int isatty(int fd) {
  if (Faulted(FIsatty) && chosenErrno != 0) {
    errno = chosenErrno;
    return 0;
  }
  return REAL(isatty)(fd);
}

int memfd_create(const char* name, unsigned flags) {
  FAIL_UNLESS_SHORT(FMemfdCreate);
  return REAL(memfd_create)(name, flags);
}
