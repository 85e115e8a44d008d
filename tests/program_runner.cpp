#include "tests/program_runner.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

std::string ProgramPath() { return QUILVEN_BINARY; }

namespace {

void ChildExec(const RunSpec& spec, int in[2], int out[2], int err[2]) {
  setsid();  // no controlling terminal
  dup2(in[0], 0);
  dup2(out[1], 1);
  dup2(err[1], 2);
  for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
  if (spec.CloseStdout) close(1);
  if (!spec.WorkingDirectory.empty() && chdir(spec.WorkingDirectory.c_str()) != 0) _exit(126);
  std::string program = ProgramPath();
  std::vector<char*> argv{program.data()};
  std::vector<std::string> args = spec.Args;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envCopy = spec.Environment;
  std::vector<char*> envp;
  for (auto& e : envCopy) envp.push_back(e.data());
  envp.push_back(nullptr);
  signal(SIGINT, SIG_DFL);
  if (spec.Environment.empty())
    execv(program.c_str(), argv.data());
  else
    execve(program.c_str(), argv.data(), envp.data());
  _exit(127);
}

}  // namespace

RunResult RunProgram(const RunSpec& spec) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) ChildExec(spec, in, out, err);
  close(in[0]);
  close(out[1]);
  close(err[1]);

  // Standard input is written in one go when it fits the pipe; larger
  // inputs are fed alongside the reading below.
  std::string_view pending = spec.Stdin;
  fcntl(in[1], F_SETFL, O_NONBLOCK);
  signal(SIGPIPE, SIG_IGN);
  RunResult result;
  auto start = std::chrono::steady_clock::now();
  bool signalled = false;
  int inFd = in[1];
  if (pending.empty() && !spec.KeepStdinOpen) {
    close(inFd);
    inFd = -1;
  }
  bool outOpen = true, errOpen = true;
  while (outOpen || errOpen) {
    double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!signalled && spec.SignalAfterSeconds >= 0 && elapsed >= spec.SignalAfterSeconds) {
      kill(pid, spec.Signal);
      signalled = true;
    }
    if (elapsed > spec.TimeoutSeconds) {
      kill(pid, SIGKILL);
      break;
    }
    pollfd fds[3] = {{out[0], short(outOpen ? POLLIN : 0), 0},
                     {err[0], short(errOpen ? POLLIN : 0), 0},
                     {inFd, short(inFd >= 0 && !pending.empty() ? POLLOUT : 0), 0}};
    poll(fds, 3, 50);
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
      ssize_t n = write(inFd, pending.data(), pending.size());
      if (n > 0) pending.remove_prefix(static_cast<size_t>(n));
      if (n < 0 && errno != EAGAIN) pending = {};
      if (pending.empty() && !spec.KeepStdinOpen) {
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
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace testing_support
