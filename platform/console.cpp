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

namespace platform {
namespace {

// How long the rest of a key sequence may take after its Esc. Terminals send
// a sequence in one write; a person cannot type Esc and "[" this fast.
constexpr int SequenceWaitMs = 100;
// The screen buffer is sent on every key read; a page longer than this goes
// out in parts.
constexpr size_t ScreenBufferLimit = 16384;

constexpr std::array<int, 3> EndingSignals{SIGTERM, SIGHUP, SIGQUIT};

// The terminal's own attributes and whole-screen scrolling, the cursor kept.
// Fixed, so that a signal handler can send it whatever state the screen is in.
constexpr char FullRestore[] = "\x1b[0m\x1b" "7\x1b[r\x1b" "8";

// The console's state: the terminal, its saved mode, the screen model and
// the buffers. Read by the signal handler only through ttyFd, savedMode and
// rawActive, which are set before rawActive turns on.
int ttyFd = -1;
termios savedMode{};
volatile std::sig_atomic_t rawActive = 0;
std::array<struct sigaction, EndingSignals.size()> previousActions{};
std::array<bool, EndingSignals.size()> handlerInstalled{};

ScreenState screen;
std::string screenBuffer;
bool outputFailed = false;

std::array<uint8_t, 2 * MaxKeySequence> input{};
size_t inputCount = 0;
bool scanPending = false;
uint8_t pendingScan = 0;
bool inputEnded = false;

// Async-signal-safe: write and tcsetattr only, then the signal is raised
// again with its default action.
void OnEndingSignal(int signal) {
  if (rawActive) {
    WriteBestEffort(ttyFd, FullRestore, sizeof FullRestore - 1);
    ::tcsetattr(ttyFd, TCSANOW, &savedMode);
    rawActive = 0;
  }
  ::raise(signal);
}

void InstallEndingHandlers() {
  for (size_t i = 0; i < EndingSignals.size(); ++i) {
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    handlerInstalled[i] = false;
    if (::sigaction(EndingSignals[i], nullptr, &previousActions[i]) != 0) continue;
    // A signal the caller chose to ignore (nohup) stays ignored.
    if (previousActions[i].sa_handler == SIG_IGN) continue;
    handlerInstalled[i] = ::sigaction(EndingSignals[i], &action, nullptr) == 0;
  }
}

void RemoveEndingHandlers() {
  for (size_t i = 0; i < EndingSignals.size(); ++i) {
    if (handlerInstalled[i]) ::sigaction(EndingSignals[i], &previousActions[i], nullptr);
    handlerInstalled[i] = false;
  }
}

void TakeTerminalSize() {
  winsize size{};
  if (::ioctl(ttyFd, TIOCGWINSZ, &size) == 0) {
    ScreenSetSize(screen, size.ws_col, size.ws_row);
  } else {
    ScreenSetSize(screen, 0, 0);
  }
}

// Sends the screen buffer. 'fatal' is false on the way out, where a failure
// has nowhere left to go.
void FlushScreen(bool fatal) {
  if (screenBuffer.empty() || outputFailed) return;
  const char* data = screenBuffer.data();
  size_t size = screenBuffer.size();
  while (size > 0) {
    ssize_t n = ::write(ttyFd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int saved = n < 0 ? errno : 0;
      outputFailed = true;
      screenBuffer.clear();
      if (fatal) FatalErrno(saved, "write console");
      return;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  screenBuffer.clear();
}

void GiveTerminalBack() {
  if (!rawActive) return;
  std::string restore = ScreenRestoreSequence(screen);
  if (!outputFailed) WriteBestEffort(ttyFd, restore.data(), restore.size());
  ::tcsetattr(ttyFd, TCSANOW, &savedMode);
  rawActive = 0;
  RemoveEndingHandlers();
}

void RestoreAtExit() {
  if (!rawActive) return;
  FlushScreen(false);
  GiveTerminalBack();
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

// Reads what the terminal has, waiting at most timeoutMs (-1: for ever).
// False when nothing came in time.
bool ReadInput(int timeoutMs) {
  for (;;) {
    CheckConsoleBreak();
    pollfd p{ttyFd, POLLIN, 0};
    int ready = ::poll(&p, 1, timeoutMs);
    if (ready < 0) {
      if (errno == EINTR) continue;
      FatalErrno(errno, "read keyboard");
    }
    if (ready == 0) return false;
    ssize_t n = ::read(ttyFd, input.data() + inputCount, input.size() - inputCount);
    if (n > 0) {
      inputCount += static_cast<size_t>(n);
      return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // A terminal that hung up reads as the end of the keyboard input.
    if (n == 0 || errno == EIO) {
      inputEnded = true;
      return false;
    }
    FatalErrno(errno, "read keyboard");
  }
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
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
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
  InstallEndingHandlers();
  rawActive = 1;
  if (::tcsetattr(ttyFd, TCSANOW, &raw) != 0) {
    rawActive = 0;
    RemoveEndingHandlers();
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
  FlushScreen(true);
  GiveTerminalBack();
  ::close(ttyFd);
  ttyFd = -1;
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

uint8_t ReadKey() {
  if (!Active()) return KeyEsc;
  FlushScreen(true);
  if (scanPending) {
    scanPending = false;
    return pendingScan;
  }
  for (;;) {
    CheckConsoleBreak();
    DecodedKey key = DecodeKey(std::span<const uint8_t>(input.data(), inputCount));
    switch (key.Status) {
      case KeyStatus::Key:
        return TakeKey(key);
      case KeyStatus::NotASequence:
        DropInput(1);
        return KeyEsc;
      case KeyStatus::Unknown:
        DropInput(key.Length);
        continue;
      case KeyStatus::NeedMore:
        break;
    }
    if (inputEnded) {
      // What is left of a sequence cut short: its Esc, then the rest.
      if (inputCount == 0) return KeyEsc;
      DropInput(1);
      return KeyEsc;
    }
    if (inputCount == 0) {
      ReadInput(-1);
    } else if (!ReadInput(SequenceWaitMs) && !inputEnded) {
      // Nothing more came: the Esc stands alone.
      DropInput(1);
      return KeyEsc;
    }
  }
}

bool KeyboardEnded() { return inputEnded && inputCount == 0 && !scanPending; }

namespace {

void WritePlain(int fd, std::string_view text, const char* where) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    auto c = static_cast<uint8_t>(ch);
    if (IsConsoleControl(c)) {
      out += ch;
    } else {
      AppendGlyph(out, c);
    }
  }
  int code = WriteAll(fd, out.data(), out.size());
  if (code != 0) FatalError(code, where);
}

}  // namespace

void WritePlainText(std::string_view text) { WritePlain(STDOUT_FILENO, text, "write help text"); }

void WritePlainMessage(std::string_view text) { WritePlain(STDERR_FILENO, text, "write message"); }

}  // namespace platform
