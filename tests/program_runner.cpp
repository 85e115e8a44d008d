#include "tests/program_runner.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <optional>
#include <poll.h>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

std::string ProgramPath() { return QUILVEN_BINARY; }

namespace {

using Clock = std::chrono::steady_clock;

// Replaces descriptor target with the named file; false when it cannot be
// opened.
bool RedirectToFile(int target, const std::string& path, int flags) {
  int fd = open(path.c_str(), flags, 0600);
  if (fd < 0) return false;
  dup2(fd, target);
  if (fd != target) close(fd);
  return true;
}

// Files are opened before the change of directory, so that their paths
// mean what they mean to the test.
void ChildExec(const RunSpec& setup, int in[2], int out[2], int err[2]) {
  setsid();  // no controlling terminal
  dup2(in[0], 0);
  dup2(out[1], 1);
  dup2(err[1], 2);
  for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
  if (!setup.StdinPath.empty() && !RedirectToFile(0, setup.StdinPath, O_RDONLY)) _exit(126);
  if (!setup.StdoutPath.empty() &&
      !RedirectToFile(1, setup.StdoutPath, O_WRONLY | O_CREAT | O_TRUNC))
    _exit(126);
  if (setup.CloseStdin) close(0);
  if (setup.CloseStdout) close(1);
  if (!setup.WorkingDirectory.empty() && chdir(setup.WorkingDirectory.c_str()) != 0) _exit(126);
  if (setup.AsOrdinaryUser && geteuid() == 0) {
    constexpr gid_t NoGroup = 65534;
    constexpr uid_t Nobody = 65534;
    if (setgroups(0, nullptr) != 0 || setgid(NoGroup) != 0 || setuid(Nobody) != 0) _exit(126);
  }
  std::string program = setup.Program.empty() ? ProgramPath() : setup.Program;
  std::vector<char*> argv{program.data()};
  std::vector<std::string> args = setup.Args;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envCopy = setup.Environment;
  std::vector<char*> envp;
  for (auto& e : envCopy) envp.push_back(e.data());
  envp.push_back(nullptr);
  signal(SIGINT, SIG_DFL);
  if (setup.Environment.empty())
    execv(program.c_str(), argv.data());
  else
    execve(program.c_str(), argv.data(), envp.data());
  _exit(127);
}

// Pieces of a few bytes up to 30000, in no pattern a reader could lean on.
size_t PieceSize(size_t index, size_t left) {
  return std::min(left, size_t{1} + (index * 7919) % 30000);
}

// True once nothing fed is left unread, in the pipe or still to be written.
bool StdinTakenUp(std::string_view pending, int inFd) {
  if (!pending.empty()) return false;
  int unread = 0;
  return inFd < 0 || (ioctl(inFd, FIONREAD, &unread) == 0 && unread == 0);
}

}  // namespace

RunResult RunProgram(const RunSpec& setup) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) ChildExec(setup, in, out, err);
  close(in[0]);
  close(out[1]);
  close(err[1]);

  // Standard input is fed alongside the reading below, so that neither
  // side can block the other.
  bool feedsPipe = setup.StdinPath.empty() && !setup.CloseStdin;
  std::string_view pending = feedsPipe ? std::string_view(setup.Stdin) : std::string_view();
  bool keepOpen = feedsPipe && setup.KeepStdinOpen;
  size_t pieces = 0;
  fcntl(in[1], F_SETFL, O_NONBLOCK);
  signal(SIGPIPE, SIG_IGN);
  RunResult result;
  auto start = Clock::now();
  std::optional<Clock::time_point> takenUp;
  bool signalled = false;
  int inFd = in[1];
  if (pending.empty() && !keepOpen) {
    close(inFd);
    inFd = -1;
  }
  bool outOpen = true, errOpen = true;
  while (outOpen || errOpen) {
    auto now = Clock::now();
    if (!takenUp && StdinTakenUp(pending, inFd)) takenUp = now;
    if (!signalled && setup.SignalAfterSeconds >= 0 && takenUp &&
        std::chrono::duration<double>(now - *takenUp).count() >= setup.SignalAfterSeconds) {
      kill(pid, setup.Signal);
      signalled = true;
    }
    if (std::chrono::duration<double>(now - start).count() > setup.TimeoutSeconds) {
      kill(pid, SIGKILL);
      break;
    }
    pollfd fds[3] = {{out[0], short(outOpen ? POLLIN : 0), 0},
                     {err[0], short(errOpen ? POLLIN : 0), 0},
                     {inFd, short(inFd >= 0 && !pending.empty() ? POLLOUT : 0), 0}};
    poll(fds, 3, 10);
    char buffer[65536];
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
        ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0)
          (i == 0 ? result.Out : result.Err).append(buffer, static_cast<size_t>(n));
        else
          (i == 0 ? outOpen : errOpen) = false;
      }
    }
    if (inFd >= 0 && !pending.empty() && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      // A program that ended early gives EPIPE, which is no failure of the
      // feeding.
      ssize_t n = write(inFd, pending.data(), PieceSize(pieces++, pending.size()));
      if (n > 0) pending.remove_prefix(static_cast<size_t>(n));
      if (n < 0 && errno != EAGAIN) pending = {};
      if (pending.empty() && !keepOpen) {
        close(inFd);
        inFd = -1;
      }
    }
  }
  if (inFd >= 0) close(inFd);
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) result.EndSignal = WTERMSIG(status);
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + result.EndSignal;
  return result;
}

}  // namespace testing_support
