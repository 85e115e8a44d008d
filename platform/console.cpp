#include "platform/console.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/breakkey.h"
#include "platform/fatal.h"
#include "platform/files.h"
#include "platform/glyphs.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "platform/stopjob.h"

namespace platform {
namespace {

// How long the rest of a key sequence may take after its Esc. Terminals send
// a sequence in one write; a person cannot type Esc and "[" this fast.
constexpr int SequenceWaitMs = 100;
// The screen buffer is sent on every key read; a page longer than this goes
// out in parts.
constexpr size_t ScreenBufferLimit = 16384;

// The terminal's own attributes and whole-screen scrolling, the cursor kept.
// Fixed, so that a signal handler can send it whatever state the screen is in.
constexpr char FullRestore[] = "\x1b[0m\x1b" "7\x1b[r\x1b" "8";

// The console's state: the terminal, its saved and raw modes, the screen
// model and the buffers. Read by the signal handlers only through ttyFd,
// savedMode, rawMode and rawActive, which are set before rawActive turns on.
int ttyFd = -1;
termios savedMode{};
termios rawMode{};
volatile std::sig_atomic_t rawActive = 0;
// Set by a handler when what the terminal shows may be lost: the program
// came back from a stop, or the window changed its size.
volatile std::sig_atomic_t redrawRequested = 0;

ScreenState screen;
std::string screenBuffer;
bool outputFailed = false;

std::array<uint8_t, 2 * MaxKeySequence> input{};
size_t inputCount = 0;
bool scanPending = false;
uint8_t pendingScan = 0;
bool inputEnded = false;

// Sets a terminal mode; a signal arriving meanwhile does not make it fail.
// Async-signal-safe.
int SetMode(const termios& mode) {
  int result;
  do {
    result = ::tcsetattr(ttyFd, TCSANOW, &mode);
  } while (result != 0 && errno == EINTR);
  return result;
}

// Gives the terminal its own mode and attributes. Tried a second time when
// it fails: a terminal left raw is of no use to its user. Async-signal-safe.
void RestoreMode() {
  WriteBestEffort(ttyFd, FullRestore, sizeof FullRestore - 1);
  if (SetMode(savedMode) != 0) SetMode(savedMode);
}

// Async-signal-safe: write and tcsetattr only, then the signal is raised
// again with its default action.
void OnEndingSignal(int signal) {
  int saved = errno;
  if (rawActive) {
    RestoreMode();
    rawActive = 0;
  }
  ::raise(signal);
  errno = saved;
}

// Back from a stop (or a stop that did not happen, as in an orphaned
// process group): raw mode again, and the screen drawn anew.
void RetakeTerminal() {
  if (!rawActive) return;
  SetMode(rawMode);
  redrawRequested = 1;
}

// Ctrl-Z: the terminal is given back, and the program stops as the default
// action would stop it; it carries on here after SIGCONT.
void OnSuspend(int) {
  int saved = errno;
  if (rawActive) RestoreMode();
  StopAsTheDefaultWould();
  RetakeTerminal();
  errno = saved;
}

// SIGCONT, also after a stop the program did not make itself (SIGSTOP).
void OnContinue(int) {
  int saved = errno;
  RetakeTerminal();
  errno = saved;
}

void OnResize(int) { redrawRequested = 1; }

struct HandledSignal {
  int Signal;
  void (*Handler)(int);
  unsigned Flags;  // SA_RESETHAND does not fit an int constant
};

constexpr std::array<HandledSignal, 6> HandledSignals{{
    {SIGTERM, OnEndingSignal, SA_RESETHAND},
    {SIGHUP, OnEndingSignal, SA_RESETHAND},
    {SIGQUIT, OnEndingSignal, SA_RESETHAND},
    {SIGTSTP, OnSuspend, SA_RESTART},
    {SIGCONT, OnContinue, SA_RESTART},
    {SIGWINCH, OnResize, SA_RESTART},
}};
constexpr size_t SuspendSignalIndex = 3;

std::array<struct sigaction, HandledSignals.size()> previousActions{};
std::array<bool, HandledSignals.size()> handlerInstalled{};

void InstallSignalHandlers() {
  for (size_t i = 0; i < HandledSignals.size(); ++i) {
    struct sigaction action {};
    action.sa_handler = HandledSignals[i].Handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = static_cast<int>(HandledSignals[i].Flags);
    handlerInstalled[i] = false;
    int signal = HandledSignals[i].Signal;
    if (::sigaction(signal, nullptr, &previousActions[i]) != 0) continue;
    // A signal the caller chose to ignore (nohup, a shell without job
    // control) stays ignored.
    if (previousActions[i].sa_handler == SIG_IGN) continue;
    handlerInstalled[i] = ::sigaction(signal, &action, nullptr) == 0;
  }
}

void RemoveSignalHandlers() {
  for (size_t i = 0; i < HandledSignals.size(); ++i) {
    if (handlerInstalled[i]) ::sigaction(HandledSignals[i].Signal, &previousActions[i], nullptr);
    handlerInstalled[i] = false;
  }
}

bool SuspendKeyWorks() { return handlerInstalled[SuspendSignalIndex]; }

// The key the terminal's own mode stops a program with (Ctrl-Z), read as a
// byte in raw mode.
bool IsSuspendKey(const DecodedKey& key) {
  if (!SuspendKeyWorks() || !(savedMode.c_lflag & ISIG)) return false;
  cc_t suspend = savedMode.c_cc[VSUSP];
  return suspend != _POSIX_VDISABLE && key.Length == 1 && key.Code == suspend;
}

void TakeTerminalSize() {
  winsize size{};
  if (::ioctl(ttyFd, TIOCGWINSZ, &size) == 0) {
    ScreenSetSize(screen, size.ws_col, size.ws_row);
  } else {
    ScreenSetSize(screen, 0, 0);
  }
}

// The signals whose handlers write to the terminal or change its mode.
sigset_t JobControlSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigaddset(&set, SIGCONT);
  sigaddset(&set, SIGWINCH);
  return set;
}

// Sends the screen buffer. 'fatal' is false on the way out, where a failure
// has nowhere left to go. A stop waits until the buffer is out, so that the
// terminal's restore never lands inside a sequence of ours.
void FlushScreen(bool fatal) {
  if (screenBuffer.empty() || outputFailed) return;
  sigset_t blocked = JobControlSignals(), previous;
  ::sigprocmask(SIG_BLOCK, &blocked, &previous);
  const char* data = screenBuffer.data();
  size_t size = screenBuffer.size();
  int failure = -1;
  while (size > 0) {
    ssize_t n = ::write(ttyFd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failure = n < 0 ? errno : 0;
      break;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  screenBuffer.clear();
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (failure < 0) return;
  outputFailed = true;
  if (fatal) FatalErrno(failure, "write console");
}

// The terminal's own attributes, scrolling and mode. Returns 0, or the errno
// of a mode that could not be set back. 'restoreSent': the attributes and
// scrolling went out with the screen buffer already.
int GiveTerminalBack(bool restoreSent) {
  if (!rawActive) return 0;
  std::string restore = ScreenRestoreSequence(screen);
  if (!outputFailed && !restoreSent) WriteBestEffort(ttyFd, restore.data(), restore.size());
  // Tried a second time: a terminal left raw is of no use to its user.
  int failure = 0;
  if (SetMode(savedMode) != 0 && SetMode(savedMode) != 0) failure = errno;
  rawActive = 0;
  RemoveSignalHandlers();
  return failure;
}

void RestoreAtExit() {
  if (!rawActive) return;
  FlushScreen(false);
  GiveTerminalBack(false);
}

// A break noticed at a console read or write: what the screen holds goes
// out first, so that "^C" stands after it.
void CheckConsoleBreak() {
  if (!BreakRequested()) return;
  FlushScreen(false);
  EndByBreak();
}

bool Active() { return rawActive != 0; }

void AfterOutput() {
  if (screenBuffer.size() >= ScreenBufferLimit) FlushScreen(true);
}

void DropInput(size_t count) {
  for (size_t i = count; i < inputCount; ++i) input[i - count] = input[i];
  inputCount -= count;
}

enum class InputResult { Data, Timeout, Ended, Redraw, Interrupted };

// Waits until the terminal has input, at most timeoutMs (-1: for ever), or
// until the screen must be drawn again. The job-control signals reach the
// program only inside the wait, so that none is lost between the test of
// the request and the wait.
InputResult WaitForInput(int timeoutMs, short& events) {
  sigset_t blocked = JobControlSignals(), previous;
  ::sigprocmask(SIG_BLOCK, &blocked, &previous);
  InputResult result = InputResult::Redraw;
  int failure = 0;
  if (!redrawRequested) {
    pollfd p{ttyFd, POLLIN, 0};
    timespec wait{timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
    int ready = ::ppoll(&p, 1, timeoutMs < 0 ? nullptr : &wait, &previous);
    if (ready < 0) {
      failure = errno;
      result = InputResult::Interrupted;
    } else {
      events = p.revents;
      result = ready == 0 ? InputResult::Timeout : InputResult::Data;
    }
  }
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (failure != 0 && failure != EINTR) FatalErrno(failure, "read keyboard");
  return result;
}

// Reads what the terminal has, waiting at most timeoutMs (-1: for ever).
InputResult ReadInput(int timeoutMs) {
  for (;;) {
    CheckConsoleBreak();
    short events = 0;
    InputResult waited = WaitForInput(timeoutMs, events);
    if (waited == InputResult::Interrupted) continue;
    if (waited != InputResult::Data) return waited;
    ssize_t n = ::read(ttyFd, input.data() + inputCount, input.size() - inputCount);
    if (n > 0) {
      inputCount += static_cast<size_t>(n);
      return InputResult::Data;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // A terminal that hung up reads as the end of the keyboard input. Its
    // wait says so; EIO without a hang-up is a failed read.
    if (n == 0 || (errno == EIO && (events & POLLHUP))) {
      inputEnded = true;
      return InputResult::Ended;
    }
    FatalErrno(errno, "read keyboard");
  }
}

// Stops the program as Ctrl-Z does with the terminal in its own mode: the
// whole foreground job stops; the handler gives the terminal back first.
void Suspend() { ::kill(0, SIGTSTP); }

// What the terminal shows after a stop or a change of size is not known:
// it is set to its own attributes and whole-screen scrolling, as the model
// then assumes, before the screen is drawn again.
bool TakeRedrawRequest() {
  if (!redrawRequested) return false;
  redrawRequested = 0;
  screenBuffer += AttributeSequence(StartAttribute);
  screen.TerminalAttribute = StartAttribute;
  if (screen.RegionSet) screenBuffer += "\x1b[r";
  screen.RegionSet = false;
  return true;
}

uint8_t TakeKey(const DecodedKey& key) {
  DropInput(key.Length);
  if (key.Code == KeyBreak) {
    RequestBreak();
    CheckConsoleBreak();
  }
  if (key.Code == 0) {
    scanPending = true;
    pendingScan = key.Scan;
  }
  return key.Code;
}

}  // namespace

void ConsoleStartup() {
  InstallBreakHandler();
  std::atexit(RestoreAtExit);
}

bool ConsoleBegin() {
  if (Active()) return true;
  int fd;
  do {
    fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // Running out of memory or descriptors is no absence of a terminal.
    if (errno == ENOMEM || errno == EMFILE || errno == ENFILE) FatalErrno(errno, "open terminal");
    return false;
  }
  termios mode{};
  if (::tcgetattr(fd, &mode) != 0) {
    ::close(fd);
    return false;
  }
  ttyFd = fd;
  savedMode = mode;
  termios raw = mode;
  raw.c_iflag &= static_cast<tcflag_t>(~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON));
  raw.c_oflag &= static_cast<tcflag_t>(~OPOST);
  raw.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL | ICANON | ISIG | IEXTEN));
  raw.c_cflag &= static_cast<tcflag_t>(~(CSIZE | PARENB));
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  rawMode = raw;
  redrawRequested = 0;
  InstallSignalHandlers();
  rawActive = 1;
  if (SetMode(raw) != 0) {
    rawActive = 0;
    RemoveSignalHandlers();
    ::close(ttyFd);
    ttyFd = -1;
    return false;
  }
  screen = ScreenState{};
  TakeTerminalSize();
  screenBuffer.clear();
  outputFailed = false;
  inputCount = 0;
  scanPending = false;
  inputEnded = false;
  return true;
}

void ConsoleEnd() {
  if (!Active()) return;
  // The restore is part of what the terminal must receive: its failure is
  // reported like any other write to it.
  screenBuffer += ScreenRestoreSequence(screen);
  FlushScreen(true);
  int failure = GiveTerminalBack(true);
  ::close(ttyFd);
  ttyFd = -1;
  if (failure != 0) FatalErrno(failure, "restore terminal");
}

void SetTextColour(uint8_t colour) { ScreenSetColour(screen, colour); }
void HighIntensity() { ScreenHighIntensity(screen); }
void LowIntensity() { ScreenLowIntensity(screen); }

void ClearScreen() {
  if (!Active()) return;
  CheckConsoleBreak();
  TakeTerminalSize();
  ScreenClear(screen, screenBuffer);
  AfterOutput();
}

void PlaceCursor(int column, int row) {
  if (!Active()) return;
  CheckConsoleBreak();
  ScreenPlaceCursor(screen, screenBuffer, column, row);
  AfterOutput();
}

void WriteText(std::string_view text) {
  if (!Active()) return;
  CheckConsoleBreak();
  ScreenWrite(screen, screenBuffer, text);
  AfterOutput();
}

void WriteLineEnd() {
  if (!Active()) return;
  CheckConsoleBreak();
  ScreenLineEnd(screen, screenBuffer);
  AfterOutput();
}

bool ReadKeyOrRedraw(uint8_t& key) {
  key = KeyEsc;
  if (!Active()) return true;
  FlushScreen(true);
  if (scanPending) {
    scanPending = false;
    key = pendingScan;
    return true;
  }
  for (;;) {
    CheckConsoleBreak();
    if (TakeRedrawRequest()) return false;
    DecodedKey decoded = DecodeKey(std::span<const uint8_t>(input.data(), inputCount));
    switch (decoded.Status) {
      case KeyStatus::Key:
        if (IsSuspendKey(decoded)) {
          DropInput(decoded.Length);
          Suspend();
          continue;
        }
        key = TakeKey(decoded);
        return true;
      case KeyStatus::NotASequence:
        DropInput(1);
        return true;
      case KeyStatus::Unknown:
        DropInput(decoded.Length);
        continue;
      case KeyStatus::NeedMore:
        break;
    }
    if (inputEnded) {
      // What is left of a sequence cut short: its Esc, then the rest.
      if (inputCount > 0) DropInput(1);
      return true;
    }
    InputResult result = ReadInput(inputCount == 0 ? -1 : SequenceWaitMs);
    if (result == InputResult::Timeout && inputCount > 0) {
      // Nothing more came: the Esc stands alone.
      DropInput(1);
      return true;
    }
  }
}

uint8_t ReadKey() {
  uint8_t key;
  while (!ReadKeyOrRedraw(key)) {
  }
  return key;
}

bool KeyboardEnded() { return inputEnded && inputCount == 0 && !scanPending; }

namespace {

void AppendPlain(std::string& out, std::string_view text) {
  for (char ch : text) {
    auto c = static_cast<uint8_t>(ch);
    if (IsConsoleControl(c)) {
      out += ch;
    } else {
      AppendGlyph(out, c);
    }
  }
}

void WritePlain(int fd, std::string_view text, const char* where) {
  std::string out;
  out.reserve(text.size());
  AppendPlain(out, text);
  int code = WriteAll(fd, out.data(), out.size());
  if (code != 0) FatalError(code, where);
}

}  // namespace

void WritePlainText(std::string_view text) { WritePlain(StandardOutput, text, "write help text"); }

void WritePlainMessage(std::string_view text) { WritePlain(StandardError, text, "write message"); }

void WritePlainPages(std::span<const std::string> pages) {
  std::string out;
  for (size_t i = 0; i < pages.size(); ++i) {
    if (i > 0) out += "\f\r\n";
    AppendPlain(out, pages[i]);
  }
  int code = WriteAll(StandardOutput, out.data(), out.size());
  if (code != 0) FatalError(code, "write help text");
}

}  // namespace platform
