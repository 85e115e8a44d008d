#include "platform/progress.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>

#include "platform/files.h"

namespace platform {
namespace {

constexpr double FirstDrawAfter = 1.0;  // seconds of census before the line appears
constexpr double RedrawEvery = 0.25;

struct ProgressState {
  bool Active = false;  // standard error is a terminal and a census runs
  int64_t Total = -1;
  double Started = 0, LastDrawn = 0;
  int ShownWidth = 0;  // characters of the line on the screen; 0 when none is
};

ProgressState Progress;

double Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Spaces over the line rather than an erase sequence: any terminal takes it.
void Blank() {
  char line[100];
  int n = 0;
  line[n++] = '\r';
  for (int i = 0; i < Progress.ShownWidth && n < static_cast<int>(sizeof line) - 1; ++i)
    line[n++] = ' ';
  line[n++] = '\r';
  WriteBestEffort(STDERR_FILENO, line, static_cast<size_t>(n));
  Progress.ShownWidth = 0;
}

}  // namespace

void StartProgress(int64_t total) {
  Progress = ProgressState{};
  Progress.Active = ::isatty(STDERR_FILENO) == 1;
  Progress.Total = total;
  if (Progress.Active) Progress.Started = Now();
}

void ShowProgress(int64_t done) {
  if (!Progress.Active) return;
  double now = Now();
  double elapsed = now - Progress.Started;
  if (elapsed < FirstDrawAfter || now - Progress.LastDrawn < RedrawEvery) return;
  Progress.LastDrawn = now;
  double rate = static_cast<double>(done) / elapsed;
  const char* unit = rate >= 1e9 ? "GB/s" : rate >= 1e6 ? "MB/s" : "kB/s";
  double scaled = rate >= 1e9 ? rate / 1e9 : rate >= 1e6 ? rate / 1e6 : rate / 1e3;
  char text[96];
  int n;
  if (Progress.Total > 0) {
    n = std::snprintf(text, sizeof text, "%lld of %lld bytes counted (%d%%), %.2f %s",
                      static_cast<long long>(done), static_cast<long long>(Progress.Total),
                      static_cast<int>(std::min<int64_t>(done, Progress.Total) * 100 / Progress.Total), scaled, unit);
  } else {
    n = std::snprintf(text, sizeof text, "%lld bytes counted, %.2f %s",
                      static_cast<long long>(done), scaled, unit);
  }
  if (n <= 0) return;
  if (n >= static_cast<int>(sizeof text)) n = static_cast<int>(sizeof text) - 1;
  if (Progress.ShownWidth > n) Blank();  // a shorter line leaves no tail of the last
  char line[100];
  line[0] = '\r';
  for (int i = 0; i < n; ++i) line[i + 1] = text[i];
  WriteBestEffort(STDERR_FILENO, line, static_cast<size_t>(n) + 1);
  Progress.ShownWidth = n;
}

void EndProgress() {
  if (Progress.ShownWidth > 0) Blank();
  Progress.Active = false;
}

void ShowFileProgress(int64_t files, int64_t filesTotal, int64_t bytes) {
  if (!Progress.Active) return;
  double now = Now();
  if (now - Progress.Started < FirstDrawAfter || now - Progress.LastDrawn < RedrawEvery) return;
  Progress.LastDrawn = now;
  char line[100];
  line[0] = '\r';
  int n = filesTotal >= 0
              ? std::snprintf(line + 1, sizeof line - 1, "%lld of %lld files counted, %lld bytes",
                              static_cast<long long>(files), static_cast<long long>(filesTotal),
                              static_cast<long long>(bytes))
              : std::snprintf(line + 1, sizeof line - 1, "%lld files counted, %lld bytes",
                              static_cast<long long>(files), static_cast<long long>(bytes));
  if (n <= 0) return;
  n = std::min(n, static_cast<int>(sizeof line) - 2);
  if (Progress.ShownWidth > n) Blank();
  WriteBestEffort(STDERR_FILENO, line, static_cast<size_t>(n) + 1);
  Progress.ShownWidth = n;
}

}  // namespace platform
