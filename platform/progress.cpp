#include "platform/progress.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/stopjob.h"
#include "platform/terminalecho.h"

namespace platform {
namespace {

constexpr double FirstDrawAfter = 1.0;  // seconds of census before the line appears
constexpr double RedrawEvery = 0.25;
// The line's room when the terminal does not tell its width.
constexpr int AssumedWidth = 80;
constexpr int LongestLine = 120;

struct ProgressState {
  bool Active = false;  // standard error is a terminal and a census runs
  int64_t Total = -1;
  double Started = 0, LastDrawn = 0;
  // The Ctrl-Z handler's view of it: whether a ^Z echoed by the terminal
  // is to be put back after the line is blanked.
  bool EchoesControls = false;
};

// The member of a list being read, while there is one.
struct MemberState {
  bool Active = false;
  int64_t Files = 0, FilesTotal = -1, Bytes = 0, Size = -1;
  double Started = 0;
  bool Drawn = false;  // its line was drawn
};

ProgressState Progress;
MemberState Member;
// Characters of the line on the screen; 0 when none is. Read and cleared by
// the Ctrl-Z handler.
volatile std::sig_atomic_t ShownWidth = 0;
struct sigaction suspendBefore {};
bool suspendHandled = false;

double Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Spaces over the line rather than an erase sequence: any terminal takes it.
// The cursor is left at the start of the row. Async-signal-safe.
void Blank() {
  char line[LongestLine + 2];
  int n = 0;
  line[n++] = '\r';
  for (int i = 0; i < ShownWidth && i < LongestLine; ++i) line[n++] = ' ';
  line[n++] = '\r';
  WriteBestEffort(StandardError, line, static_cast<size_t>(n));
  ShownWidth = 0;
}

// Ctrl-Z: the line is blanked first, so that the terminal's "^Z" and the
// shell's word on the stopped job start a row of their own; then the
// program stops as the default action would stop it.
void OnSuspend(int, siginfo_t* info, void*) {
  int saved = errno;
  if (ShownWidth > 0) {
    Blank();
    // The terminal echoed the key over the line's start, which the line
    // always leaves the cursor at.
    if (Progress.EchoesControls && info != nullptr && info->si_code == SI_KERNEL)
      WriteBestEffort(StandardError, "^Z", 2);
  }
  StopAsTheDefaultWould();
  errno = saved;
}

void HandleSuspend() {
  struct sigaction action {};
  action.sa_sigaction = OnSuspend;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  suspendHandled = ::sigaction(SIGTSTP, nullptr, &suspendBefore) == 0 &&
                   suspendBefore.sa_handler != SIG_IGN &&
                   ::sigaction(SIGTSTP, &action, nullptr) == 0;
}

void StopHandlingSuspend() {
  if (suspendHandled) ::sigaction(SIGTSTP, &suspendBefore, nullptr);
  suspendHandled = false;
}

// A job in the background must not write over the shell and what the user
// types there.
bool InForeground() {
  pid_t foreground = -1;
  return ::ioctl(StandardError, TIOCGPGRP, &foreground) == 0 && foreground == ::getpgrp();
}

int TerminalWidth() {
  winsize size{};
  if (::ioctl(StandardError, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return AssumedWidth;
  return size.ws_col;
}

void DrawLine(const std::string& text) {
  // One column short of the width: a line that reaches the last column
  // would wrap on some terminals, and the blank would miss a row.
  int room = std::min(TerminalWidth() - 1, LongestLine);
  int n = std::clamp(static_cast<int>(text.size()), 0, std::max(room, 0));
  std::string line(1, '\r');
  line.append(text, 0, static_cast<size_t>(n));
  if (ShownWidth > n) line.append(static_cast<size_t>(ShownWidth - n), ' ');
  line += '\r';  // the cursor at the row's start: an echoed ^C or ^Z lands where it is blanked
  sigset_t suspend, previous;
  sigemptyset(&suspend);
  sigaddset(&suspend, SIGTSTP);
  ::sigprocmask(SIG_BLOCK, &suspend, &previous);
  WriteBestEffort(StandardError, line.data(), line.size());
  ShownWidth = n;
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace

std::string FormatSize(int64_t bytes) {
  static constexpr std::array<const char*, 7> Units{"B", "kB", "MB", "GB", "TB", "PB", "EB"};
  double value = static_cast<double>(std::max<int64_t>(bytes, 0));
  size_t unit = 0;
  while (unit + 1 < Units.size() && value >= 999.5) {
    value /= 1000;
    ++unit;
  }
  char text[32];
  // Three figures: 1.12 GB, 32.2 GB, 480 MB; bytes are whole.
  const char* form = unit == 0 || value >= 99.95 ? "%.0f %s" : value >= 9.995 ? "%.1f %s" : "%.2f %s";
  std::snprintf(text, sizeof text, form, value, Units[unit]);
  return text;
}

std::string FormatDuration(double seconds) {
  auto s = static_cast<int64_t>(std::max(seconds, 0.0) + 0.5);
  char text[32];
  if (s >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(s / 60),
                  static_cast<long long>(s % 60));
  }
  return text;
}

std::string ProgressText(int64_t done, int64_t total, double seconds, bool waiting) {
  std::string text = FormatSize(done);
  if (total > 0) {
    int64_t shown = std::min(done, total);
    text += " of " + FormatSize(total) + " (" + std::to_string(shown * 100 / total) + "%)";
  } else {
    text += " counted";
  }
  if (waiting) return text + ", waiting for input";
  double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
  text += ", " + FormatSize(static_cast<int64_t>(rate)) + "/s";
  if (total > 0 && rate > 0 && done < total)
    text += ", " + FormatDuration(static_cast<double>(total - done) / rate) + " left";
  return text;
}

void StartProgress(int64_t total) {
  StopHandlingSuspend();
  Progress = ProgressState{};
  Member = MemberState{};
  ShownWidth = 0;
  Progress.Active = ::isatty(StandardError) == 1;
  Progress.Total = total;
  if (!Progress.Active) return;
  Progress.Started = Now();
  Progress.EchoesControls = TerminalEchoesControls(StandardError);
  HandleSuspend();
}

namespace {

// Whether the line is to be drawn now: a census of more than its first
// second, the last draw long enough ago, and the program in the terminal's
// foreground. `elapsed`: the census's time so far.
bool DueForDraw(double& elapsed) {
  if (!Progress.Active) return false;
  double now = Now();
  elapsed = now - Progress.Started;
  if (elapsed < FirstDrawAfter || now - Progress.LastDrawn < RedrawEvery) return false;
  Progress.LastDrawn = now;
  return InForeground();
}

}  // namespace

void ShowProgress(int64_t done, bool waiting) {
  double elapsed = 0;
  if (!DueForDraw(elapsed)) return;
  if (!Member.Active) {
    DrawLine(ProgressText(done, Progress.Total, elapsed, waiting));
    return;
  }
  std::string text = FilesText(Member.Files, Member.FilesTotal, Member.Bytes + done);
  text += "; file " + std::to_string(Member.Files + 1) + ": ";
  DrawLine(text + MemberText(done, Member.Size, Now() - Member.Started, waiting));
  Member.Drawn = true;
}

bool ProgressLineShown() { return ShownWidth > 0; }

void BlankProgress() {
  if (ShownWidth > 0) {
    if (InForeground()) Blank();
    Progress.LastDrawn = 0;  // its next turn comes at once: it was taken away, not redrawn
  }
  ShownWidth = 0;
}

void EndProgress() {
  BlankProgress();
  Progress.Active = false;
  StopHandlingSuspend();
}

std::string FilesText(int64_t files, int64_t filesTotal, int64_t bytes) {
  std::string text = std::to_string(files);
  if (filesTotal >= 0) text += " of " + std::to_string(filesTotal);
  return text + " files counted, " + FormatSize(bytes);
}

std::string MemberText(int64_t done, int64_t size, double seconds, bool waiting) {
  std::string text = FormatSize(done);
  double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
  if (size > 0) {
    // The time left says more than the rate where the line has room for one.
    text += " of " + FormatSize(size) + " (" + std::to_string(std::min(done, size) * 100 / size) + "%)";
    if (waiting) return text + ", waiting for input";
    if (rate > 0 && done < size) text += ", " + FormatDuration(static_cast<double>(size - done) / rate) + " left";
    return text;
  }
  if (waiting) return text + ", waiting for input";
  return text + ", " + FormatSize(static_cast<int64_t>(rate)) + "/s";
}

void ShowFileProgress(int64_t files, int64_t filesTotal, int64_t bytes) {
  double elapsed = 0;
  if (DueForDraw(elapsed)) DrawLine(FilesText(files, filesTotal, bytes));
}

void StartMemberProgress(int64_t files, int64_t filesTotal, int64_t bytes, int64_t size) {
  if (!Progress.Active) return;
  Member = {.Active = true, .Files = files, .FilesTotal = filesTotal, .Bytes = bytes, .Size = size,
            .Started = Now()};
}

void SetMemberSize(int64_t size) { Member.Size = size; }

void EndMemberProgress() {
  // A line of the member gives way to the files' at its next turn, at once.
  if (Member.Active && Member.Drawn && ShownWidth > 0) Progress.LastDrawn = 0;
  Member.Active = false;
}

}  // namespace platform
