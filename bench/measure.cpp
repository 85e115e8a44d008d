// Runs a command several times with its output thrown away and prints the
// median wall-clock time in seconds, the largest peak RSS in KiB and the
// shortest time in seconds:
//   quilven_measure RUNS COMMAND [ARGS...]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

// Starts the command anew for each run, waits for it, and collects its wall time and peak memory.
// A run that cannot start, is killed by a signal or exits with a nonzero status ends the program
// before the figures are printed.
extern char** environ;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s RUNS COMMAND [ARGS...]\n", argv[0]);
    return 2;
  }
  // Text that is not a number gives 0, raised here to 1 so that there is a time to report.
  int runs = std::max(1, std::atoi(argv[1]));
  std::vector<double> seconds;
  long peakKib = 0;
  for (int r = 0; r < runs; ++r) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Started after the redirections are prepared, so their setup is not timed.
    auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawnp(&pid, argv[2], &actions, nullptr, argv + 2, environ) != 0) {
      std::perror(argv[2]);
      return 1;
    }
    int status;
    struct rusage usage;
    // Gives the usage of this one child along with its status.
    if (wait4(pid, &status, 0, &usage) < 0) {
      std::perror("wait4");
      return 1;
    }
    auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "%s: exit status %d\n", argv[2], status);
      return 1;
    }
    seconds.push_back(std::chrono::duration<double>(end - start).count());
    peakKib = std::max(peakKib, static_cast<long>(usage.ru_maxrss));
  }
  std::sort(seconds.begin(), seconds.end());
  size_t mid = seconds.size() / 2;
  // Five runs take seconds[2]; four take the mean of seconds[1] and seconds[2].
  double median = seconds.size() % 2 ? seconds[mid] : (seconds[mid - 1] + seconds[mid]) / 2;
  std::printf("%.6f %ld %.6f\n", median, peakKib, seconds.front());
  return 0;
}
