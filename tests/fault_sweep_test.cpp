// The fault sweep of the whole program. For each way of running it, each I/O
// function it calls and each fault that function can meet, the N-th call is
// made to fail (N = 1, 2, ... until a run in which that call is never
// reached), through the preloaded fault library. Every run must end in one
// of the ways the program may end:
// - exit 0 with the fault-free run's output, byte for byte (the header's
//   date and time aside);
// - the program's own one line on standard error and its code: the runtime
//   error with the fault's code, the output so far being the start of the
//   fault-free output; a parameter error (code 2); the no-help message
//   (code 1);
// - on the terminal, the plain help of a run without one, where the fault
//   kept the terminal from being taken; for standard input, the report
//   with no path in its header where the current directory cannot be had.
// An interrupted call or a short transfer must not show at all. The terminal's
// modes after the run are those before it, and a run that outlives its time
// bound fails as a hang.
//
// QUILVEN_FAULT_SWEEP=full sweeps every call; otherwise only the first
// calls of each function are tried (the short sweep of the test suite).
// QUILVEN_FAULT_TABLE=PATH appends each function's row of results to PATH.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "tests/pty_launcher.h"
#include "tests/scratch_dir.h"
#include "tests/whole_file.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

enum class Scenario {
  CensusToStdout,
  CensusToFile,
  CensusOfPipe,
  ParallelCensus,  // a file large enough to be counted by several workers
  HelpWithoutTerminal,
  HelpPager
};

const std::vector<std::pair<Scenario, const char*>> Scenarios{
    {Scenario::CensusToStdout, "CensusToStdout"},
    {Scenario::CensusToFile, "CensusToFile"},
    {Scenario::CensusOfPipe, "CensusOfPipe"},
    {Scenario::ParallelCensus, "ParallelCensus"},
    {Scenario::HelpWithoutTerminal, "HelpWithoutTerminal"},
    {Scenario::HelpPager, "HelpPager"},
};

// The functions of the fault library and the faults each can meet. "short"
// moves one byte of what was asked.
struct FunctionFaults {
  const char* Function;
  std::vector<const char*> Faults;
};

const std::vector<FunctionFaults> Functions{
    {"open", {"EIO", "ENOSPC", "EINTR", "EAGAIN", "ENOMEM"}},
    {"read", {"EIO", "EINTR", "EAGAIN", "EBADF", "short"}},
    {"pread", {"EIO", "EINTR", "EAGAIN", "EBADF", "short"}},
    {"write", {"EIO", "ENOSPC", "EINTR", "EAGAIN", "EBADF", "short"}},
    {"close", {"EIO", "ENOSPC", "EINTR"}},
    {"fstat", {"EIO", "ENOMEM"}},
    {"stat", {"EIO", "ENOMEM"}},
    {"lstat", {"EIO", "ENOMEM"}},
    {"fstatat", {"EIO", "ENOMEM"}},
    {"lseek", {"EBADF"}},
    {"getcwd", {"ENOMEM", "ENOENT"}},
    {"readlink", {"EIO", "ENOMEM"}},
    {"poll", {"EINTR", "ENOMEM"}},
    {"tcgetattr", {"EIO", "EBADF"}},
    {"tcsetattr", {"EIO", "EINTR"}},
    {"tcflush", {"EIO"}},
    {"ioctl", {"EIO", "EINTR"}},
    {"dup2", {"EINTR", "EBUSY"}},
    {"isatty", {"ENOTTY", "EBADF"}},
    {"memfd_create", {"ENOMEM", "EMFILE"}},
};

const std::map<std::string, int> ErrorCodes{
    {"EIO", 5}, {"ENOSPC", 101}, {"EAGAIN", 11}, {"EBADF", 9}, {"ENOMEM", 203}, {"ENOENT", 2},
    {"EBUSY", 16}, {"EMFILE", 24},
};

// Keys for the pager: a page forward, then Esc; the Enter after them ends
// the no-help message, and the pager drops it unread.
const std::string PagerKeys = "\x1b[6~\x1b\r";

constexpr auto RunLimit = std::chrono::seconds(10);

struct Result {
  bool Hung = false;
  int Status = 0;
  std::string Out, Err, Tty, Report;
  bool ReportExists = false;
  bool ModeSame = true;
  bool Hit = false;
  std::map<std::string, long> Calls;
};

bool SameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cflag == b.c_cflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

// Reads what is there without waiting; false at the end of the stream.
bool Drain(int fd, std::string& into) {
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && errno == EAGAIN;
  }
}

void NonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// The work directory of one test: the input, the help file, the logs.
class Sweep {
 public:
  explicit Sweep(Scenario kind) : kind_(kind) {
    // A program that ends early leaves standard input unread.
    ::signal(SIGPIPE, SIG_IGN);
    input_ = MakeInput();
    std::ofstream(dir_ + "/input.txt", std::ios::binary) << input_;
    if (kind == Scenario::ParallelCensus) {
      std::ofstream large(dir_ + "/large.txt", std::ios::binary);
      for (int i = 0; i < 64; ++i) large << input_;
    }
    std::string help;
    for (int i = 1; i <= 30; ++i) help += "Page one, line " + std::to_string(i) + "\r\n";
    help += ".PA\r\nSecond \x02page\x02\r\n";
    std::ofstream(dir_ + "/quilven.HLP", std::ios::binary) << help;
  }

  // Some 100 KB of text, escapes and every byte value: reads of several
  // blocks and writes of several buffers.
  static std::string MakeInput() {
    std::string s;
    for (int i = 0; s.size() < 100000; ++i) {
      s += "Line " + std::to_string(i) + " \x1b(0 \x86\x9b\r\n";
      if (i % 50 == 0)
        for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
    }
    return s;
  }

  std::vector<std::string> Args() const {
    switch (kind_) {
      case Scenario::CensusToStdout: return {"input.txt", "/E", "/T"};
      case Scenario::CensusToFile: return {"input.txt", "report.txt", "/E"};
      case Scenario::CensusOfPipe: return {"/E"};
      case Scenario::ParallelCensus: return {"large.txt", "/E"};
      case Scenario::HelpWithoutTerminal:
      case Scenario::HelpPager: return {};
    }
    return {};
  }

  Result Run(const std::string& fault) const { return Run(fault, kind_ == Scenario::HelpPager); }

  Result Run(const std::string& fault, bool onTerminal) const {
    fs::remove(dir_ + "/report.txt");
    fs::remove(dir_ + "/fault.log");
    testing_support::Pty pty;
    if (onTerminal) {
      pty = testing_support::OpenPty(25, 80);
      if (pty.Master < 0) return {};
    }
    testing_support::Launched program = testing_support::Launch(pty, Launch(fault, onTerminal));
    Result r = Watch(program.Pid, program.In, program.Out, program.Err, pty.Master);
    if (onTerminal) {
      termios after{};
      r.ModeSame = ::tcgetattr(pty.Slave, &after) == 0 && SameMode(pty.ModeAtOpen, after);
      testing_support::ClosePty(pty);
    }
    r.ReportExists = fs::exists(dir_ + "/report.txt");
    if (r.ReportExists) r.Report = testing_support::ReadWholeFile(dir_ + "/report.txt");
    std::istringstream log(testing_support::ReadWholeFile(dir_ + "/fault.log"));
    std::string word, function;
    long count = 0;
    while (log >> word) {
      if (word == "hit") {
        r.Hit = true;
        std::getline(log, word);
      } else if (word == "calls" && log >> function >> count) {
        r.Calls[function] = count;
      }
    }
    return r;
  }

  Scenario Kind() const { return kind_; }

 private:
  // The program in the work directory with the fault library preloaded; a
  // session of its own, with the terminal as its controlling one or none.
  // Its streams are pipes (standard input /dev/null unless the census reads
  // a pipe): the pager finds the terminal by itself.
  testing_support::PtyLaunch Launch(const std::string& fault, bool onTerminal) const {
    using testing_support::Stream;
    testing_support::PtyLaunch launch;
    launch.Args = Args();
    launch.WorkingDirectory = dir_;
    launch.Session = onTerminal ? testing_support::SessionKind::ControllingTerminal
                                : testing_support::SessionKind::NoControllingTerminal;
    launch.Stdin = kind_ == Scenario::CensusOfPipe ? Stream::Pipe : Stream::NullDevice;
    launch.Stdout = launch.Stderr = Stream::Pipe;
    launch.Environment = {
        std::string("LD_PRELOAD=") + QUILVEN_FAULT_LIBRARY,
        "QUILVEN_FAULT_LOG=" + dir_ + "/fault.log",
        "HELPDIR=" + dir_ + "/",
        "ASAN_OPTIONS=verify_asan_link_order=0",
    };
    if (!fault.empty()) launch.Environment.push_back("QUILVEN_FAULT=" + fault);
    if (kind_ == Scenario::ParallelCensus) launch.Environment.push_back("QUILVEN_THREADS=4");
    return launch;
  }

  // Feeds standard input, collects the output and the terminal's, sends the
  // keys once the pager has drawn, and waits for the end or the time bound.
  Result Watch(pid_t pid, int in, int out, int err, int master) const {
    Result r;
    size_t fed = 0;
    bool keysSent = false;
    for (int fd : {in, out, err, master})
      if (fd >= 0) NonBlocking(fd);
    bool outOpen = true, errOpen = true;
    auto end = Clock::now() + RunLimit;
    bool exited = false;
    while (outOpen || errOpen || !exited) {
      std::vector<pollfd> fds;
      if (outOpen) fds.push_back({out, POLLIN, 0});
      if (errOpen) fds.push_back({err, POLLIN, 0});
      if (master >= 0) fds.push_back({master, POLLIN, 0});
      if (in >= 0) fds.push_back({in, POLLOUT, 0});
      ::poll(fds.data(), fds.size(), 10);
      if (outOpen) outOpen = Drain(out, r.Out);
      if (errOpen) errOpen = Drain(err, r.Err);
      if (master >= 0) Drain(master, r.Tty);
      if (in >= 0) {
        ssize_t n = ::write(in, input_.data() + fed, std::min<size_t>(input_.size() - fed, 7000));
        if (n > 0) fed += static_cast<size_t>(n);
        if ((n < 0 && errno != EAGAIN) || fed == input_.size()) {
          ::close(in);
          in = -1;
        }
      }
      if (master >= 0 && !keysSent && !r.Tty.empty()) {
        keysSent = ::write(master, PagerKeys.data(), PagerKeys.size()) ==
                   static_cast<ssize_t>(PagerKeys.size());
      }
      if (!exited && ::waitpid(pid, &r.Status, WNOHANG) == pid) exited = true;
      if (Clock::now() > end) {
        r.Hung = true;
        ::kill(pid, SIGKILL);
        if (!exited) ::waitpid(pid, &r.Status, 0);
        break;
      }
    }
    if (master >= 0) Drain(master, r.Tty);
    if (in >= 0) ::close(in);
    ::close(out);
    ::close(err);
    return r;
  }

  Scenario kind_;
  testing_support::ScratchDir scratch_;
  std::string dir_ = scratch_.Path;
  std::string input_;
};

int ExitCode(const Result& r) { return WIFEXITED(r.Status) ? WEXITSTATUS(r.Status) : -1; }

// The header's date and time are those of the run.
std::string WithoutDate(std::string report) {
  size_t at = report.find("At: ");
  size_t line = report.find('\n');
  if (at == std::string::npos || at > line) return report;
  for (size_t i = at; i < line; ++i)
    if (report[i] >= '0' && report[i] <= '9') report[i] = '#';
  return report;
}

// The header's second line without its path.
std::string WithoutInputPath(std::string report) {
  const std::string label = "    In file: ";
  size_t line = report.find("\r\n" + label);
  if (line == std::string::npos) return report;
  size_t start = line + 2 + label.size();
  return report.erase(start, report.find("\r\n", start) - start);
}

bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

// The fault-free runs a faulted run is held against.
struct Baseline {
  Result Plain;
  Result WithoutTerminal;  // the pager's scenario run with no terminal
};

// How the run ended, or what is wrong with it (Failure not empty).
struct Verdict {
  std::string Outcome;
  std::string Failure;
};

bool SameOutput(const Result& r, const Result& base) {
  return ExitCode(r) == 0 && WithoutDate(r.Out) == WithoutDate(base.Out) && r.Err == base.Err &&
         r.Tty == base.Tty && WithoutDate(r.Report) == WithoutDate(base.Report) &&
         r.ReportExists == base.ReportExists;
}

// The runtime error line, alone on standard error, with its code.
bool IsRuntimeError(const std::string& err, int code) {
  char digits[4];
  std::snprintf(digits, sizeof digits, "%03d", code);
  return StartsWith(err, std::string("Runtime error ") + digits + " at ") &&
         err.find("\r\n") == err.size() - 2 && err.substr(err.size() - 3) == ".\r\n";
}

Verdict Judge(const Sweep& sweep, const Baseline& base, const std::string& function,
              const std::string& fault, const Result& r) {
  if (r.Hung) return {"", "hangs"};
  if (!WIFEXITED(r.Status)) return {"", "ended by signal " + std::to_string(WTERMSIG(r.Status))};
  if (!r.ModeSame) return {"", "terminal modes not restored"};
  if (SameOutput(r, base.Plain)) return {"same", ""};
  bool silent = fault == "EINTR" || fault == "short" || !r.Hit;
  int code = ExitCode(r);
  if (silent)
    return {"", (r.Hit ? "" : "(not reached) ") + std::string("differs from the fault-free run, exit ") +
                    std::to_string(code)};
  if (code == 0) {
    // Out of memory is no absence of a terminal.
    bool takesTerminal = (function == "open" || function == "tcgetattr" || function == "tcsetattr") &&
                         fault != "ENOMEM";
    if (sweep.Kind() == Scenario::HelpPager && takesTerminal && r.Tty.empty() &&
        r.Out == base.WithoutTerminal.Out && r.Err.empty())
      return {"no terminal", ""};
    // Standard input has no path but the current directory's; where that
    // cannot be had, the header names none, and the census goes on.
    if (sweep.Kind() == Scenario::CensusOfPipe && function == "getcwd" &&
        WithoutInputPath(WithoutDate(r.Out)) == WithoutInputPath(WithoutDate(base.Plain.Out)) &&
        r.Err.empty())
      return {"no path in the header", ""};
    return {"", "exit 0 with output other than the fault-free run's"};
  }
  if (code == 2 && r.Out.empty() && StartsWith(r.Err, "Parameters:") &&
      r.Err.find("\r\n") == r.Err.size() - 2 && !r.ReportExists)
    return {"parameter error", ""};
  if (code == 1 && r.Out.empty() && !r.ReportExists &&
      (r.Err == "No help available for command quilven. Press <RETURN>\r\n" ||
       r.Tty.find("No help available for command quilven. Press <RETURN>") != std::string::npos))
    return {"no help", ""};
  auto expected = ErrorCodes.find(fault);
  if (expected == ErrorCodes.end() || code != expected->second)
    return {"", "exit " + std::to_string(code) + ", not the fault's code"};
  if (!IsRuntimeError(r.Err, code)) return {"", "no runtime error line: " + r.Err.substr(0, 200)};
  if (!StartsWith(WithoutDate(base.Plain.Out), WithoutDate(r.Out)))
    return {"", "the output is not the start of the fault-free output"};
  if (r.ReportExists && !StartsWith(WithoutDate(base.Plain.Report), WithoutDate(r.Report)))
    return {"", "report file is not the start of the fault-free report"};
  return {"error " + std::to_string(code), ""};
}

struct SweepCase {
  Scenario Kind;
  const char* ScenarioName;
  FunctionFaults Faults;
};

void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.ScenarioName << " " << c.Faults.Function; }

class FaultSweep : public ::testing::TestWithParam<SweepCase> {};

bool FullSweep() {
  const char* setting = std::getenv("QUILVEN_FAULT_SWEEP");
  return setting != nullptr && std::string(setting) == "full";
}

void AppendToTable(const std::string& row) {
  const char* path = std::getenv("QUILVEN_FAULT_TABLE");
  if (path == nullptr) return;
  int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) return;
  if (::write(fd, row.data(), row.size()) < 0) {
  }
  ::close(fd);
}

TEST_P(FaultSweep, EveryCallFailsInTurn) {
  const SweepCase& c = GetParam();
  Sweep sweep(c.Kind);
  Baseline base;
  base.Plain = sweep.Run("");
  ASSERT_EQ(ExitCode(base.Plain), 0) << base.Plain.Err;
  ASSERT_FALSE(base.Plain.Hung);
  ASSERT_GT(base.Plain.Calls["write"], 0) << "the fault library is not in use";
  if (c.Kind == Scenario::HelpPager) {
    ASSERT_NE(base.Plain.Tty.find("Second"), std::string::npos) << "the pager did not page";
    base.WithoutTerminal = sweep.Run("", false);
  }
  long calls = base.Plain.Calls[c.Faults.Function];
  // The short sweep tries the first calls and the last; the full one every call.
  const long shortLimit = 3;
  for (const char* fault : c.Faults.Faults) {
    std::map<std::string, int> outcomes;
    long runs = 0;
    for (long n = 1;; ++n) {
      if (!FullSweep() && n > shortLimit && n < calls) continue;
      // A retried call adds calls of its own, so the end is where the fault
      // is no longer reached; but not far beyond the fault-free count.
      if (n > calls + 40) {
        ADD_FAILURE() << fault << " still reached at call " << n;
        break;
      }
      std::string setting = std::string(c.Faults.Function) + ":" + std::to_string(n) + ":" + fault;
      Result r = sweep.Run(setting);
      ++runs;
      Verdict v = Judge(sweep, base, c.Faults.Function, fault, r);
      EXPECT_EQ(v.Failure, "") << setting << "\nstdout: " << r.Out.substr(0, 300)
                               << "\nstderr: " << r.Err.substr(0, 300) << "\nexit " << ExitCode(r);
      ++outcomes[v.Failure.empty() ? v.Outcome : "FAILED"];
      if (!r.Hit) break;
    }
    std::ostringstream row;
    row << c.ScenarioName << " " << c.Faults.Function << " " << fault << " runs " << runs << ":";
    for (const auto& [outcome, count] : outcomes) row << " " << outcome << " " << count << ";";
    row << "\n";
    std::cout << row.str();
    AppendToTable(row.str());
  }
}

// The functions the program takes from the system, by its dynamic symbol
// table: each is swept, or known to do no input or output that can fail.
const std::vector<std::string> Swept{
    "open", "open64", "openat", "openat64", "__open_2", "__open64_2", "creat", "read", "pread",
    "pread64", "write", "close", "fstat", "fstat64", "stat", "stat64", "lstat", "lstat64",
    "fstatat", "fstatat64", "statx", "lseek", "lseek64", "getcwd", "readlink", "readlinkat",
    "poll", "ppoll", "tcgetattr", "tcsetattr", "tcflush", "ioctl", "dup2", "isatty", "memfd_create", "__ppoll_chk",
    "__poll_chk", "__readlink_chk"};
const std::vector<std::string> NoFailingIo{
    // The workers of the census of a large file and their progress line:
    // threads, locks, the clock, and the processors the program may use.
    "pthread_mutex_lock", "pthread_mutex_unlock", "pthread_cond_clockwait", "pthread_sigmask",
    "sched_getaffinity", "__sched_cpucount", "sysconf", "clock_gettime", "sigfillset", "snprintf",
    "getpgrp",
    "strncmp",
    // The system's reason for a file of a list that could not be counted.
    "strerror_r",
    // Arithmetic and a comparison of memory, which a build without
    // optimisation, or clang's, calls in the C library instead of inlining.
    "floor", "bcmp",
    // No functions at all: the environment's variable, which clang's builds
    // read in the C library instead of copying it into the program.
    "environ", "__environ",
    // The processor's features, read once at start by the runtime of some
    // processors (64-bit ARM's atomics), and abort, which it may call.
    "__getauxval", "abort",
    // The hardened build's checks of buffer sizes and of the stack, which
    // end the program on a fault of its own and do no input or output.
    "__memcpy_chk", "__snprintf_chk", "__stack_chk_fail",
    // The stack protector's guard value, a variable of the C library on
    // 64-bit ARM.
    "__stack_chk_guard",
    // A function registered for the end, which ThreadSanitizer's build
    // takes from the C library.
    "atexit",
    // fcntl only asks whether a standard descriptor is open, which cannot
    // fail otherwise than by its being closed.
    "fcntl", "exit", "free", "frexp", "ldexp", "localtime_r", "time", "kill", "raise", "sigaction",
    "sigaddset", "sigemptyset", "sigprocmask", "memchr", "memcmp", "memcpy", "memmove", "memset",
    "strlen", "__errno_location", "__libc_start_main", "__cxa_atexit", "__cxa_finalize",
    "__cxa_begin_catch", "__cxa_end_catch", "__cxa_rethrow", "__gxx_personality_v0",
    "_Unwind_Resume", "__gmon_start__", "_ITM_deregisterTMCloneTable", "_ITM_registerTMCloneTable",
    // The text's kind turns its log-likelihoods into shares.
    "exp",
    // The processor's features as the C library found them at start.
    "__x86_get_cpuid_feature_leaf",
    // The walk of a directory given to --check, which no scenario here
    // runs: the directories read (a failure names the directory or the name
    // as not checked), and libgit2, which reads the index, the ignore and
    // attributes files itself and hands back whatever fails there as an
    // error code, the directory then named as not walked.
    "opendir", "readdir", "closedir", "dirfd", "realpath", "git_attr_get_many", "git_attr_value",
    "git_buf_dispose", "git_config_free", "git_config_get_path", "git_error_last",
    "git_index_entrycount", "git_index_free", "git_index_get_byindex", "git_libgit2_init",
    "git_libgit2_opts", "git_libgit2_shutdown", "git_repository_config_snapshot",
    "git_repository_free", "git_repository_index", "git_repository_is_bare",
    "git_repository_item_path", "git_repository_open_ext", "git_repository_workdir",
    "git_status_byindex", "git_status_list_entrycount", "git_status_list_free",
    "git_status_list_new", "git_status_options_init", "readdir64",
    // The EditorConfig library of the check: the .editorconfig files are
    // its own to read, and whatever fails there comes back from
    // editorconfig_parse as a value, a file the check names as not checked.
    "editorconfig_parse", "editorconfig_get_error_msg", "editorconfig_handle_init",
    "editorconfig_handle_destroy", "editorconfig_handle_get_err_file",
    "editorconfig_handle_get_name_value", "editorconfig_handle_get_name_value_count",
    // The C++ runtime linked into the program: its locks, thread keys and
    // waits, allocation (whose failure is the out-of-memory handler's), the
    // unwinder's search, its entropy for random devices, the processor count,
    // the texts of its exceptions, and the message of a terminate, written on
    // the way to abort.
    "__libc_single_threaded", "__pthread_key_create", "__tls_get_addr", "_dl_find_object",
    "pthread_cond_broadcast", "pthread_cond_destroy", "pthread_cond_signal", "pthread_cond_wait",
    "pthread_create", "pthread_detach", "pthread_join", "pthread_getspecific", "pthread_setspecific",
    "pthread_key_create", "pthread_key_delete", "pthread_once", "syscall", "nanosleep", "malloc",
    // The end of a call of a pure virtual function, which aborts: the C++
    // runtime's own, taken from the shared one where the build's flags
    // (sanitizers given by hand) keep it out of the program.
    "__cxa_pure_virtual",
    "realloc", "arc4random", "getentropy", "get_nprocs", "gettext", "sprintf", "strerror", "strcmp",
    "abort", "fputc", "fputs", "fwrite", "stderr", "_ITM_RU1", "_ITM_RU8",
    "_ITM_addUserCommitAction", "_ITM_memcpyRnWt", "_ITM_memcpyRtWn"};

// What a sanitizer's runtime linked into the program itself (clang's way,
// where g++ takes the shared one) imports for its own work: the look-ups of
// its interceptors, its threads, limits and stacks, its log and reports
// (with their demangled names and backtraces), and the vptr check of
// UndefinedBehaviorSanitizer. None of it is the program's input or output.
const std::vector<std::string> SanitizerRuntime{
    "__libc_stack_end", "__progname", "program_invocation_short_name", "__signgam", "signgam",
    "dl_iterate_phdr", "dlerror", "dlsym", "dlvsym", "getauxval", "getrlimit", "setrlimit",
    "getrusage", "getuid", "mkdir", "pipe", "pthread_attr_destroy", "pthread_attr_init",
    "pthread_attr_setstacksize", "pthread_getattr_np", "pthread_self", "sched_yield", "syslog",
    "_Unwind_Backtrace", "_Unwind_GetIP", "__cxa_demangle", "__dynamic_cast",
    // ThreadSanitizer's: its threads' cancellation and fork hooks, its
    // reports' stream.
    "__gcc_personality_v0", "__pthread_register_cancel", "__pthread_unregister_cancel",
    "__pthread_unwind_next", "__register_atfork", "dirfd", "fileno_unlocked", "pthread_equal",
    "stdout"};

// True when the program holds a sanitizer's runtime of its own: it then
// defines the runtime's entry points.
bool SanitizerRuntimeLinkedIn() {
  FILE* nm = ::popen("nm -D --defined-only " QUILVEN_BINARY " 2>/dev/null", "r");
  if (nm == nullptr) return false;
  char line[512];
  bool found = false;
  while (std::fgets(line, sizeof line, nm) != nullptr) {
    std::string text(line);
    for (const char* entry : {" __asan_init", " __tsan_init", " __ubsan_handle_"})
      if (text.find(entry) != std::string::npos) found = true;
  }
  ::pclose(nm);
  return found;
}

TEST(FaultSweepCoverage, EveryFunctionTheProgramImportsIsKnown) {
  bool runtimeInside = SanitizerRuntimeLinkedIn();
  FILE* nm = ::popen("nm -D --undefined-only " QUILVEN_BINARY " 2>/dev/null", "r");
  ASSERT_NE(nm, nullptr);
  char line[512];
  std::vector<std::string> unknown;
  int symbols = 0;
  while (std::fgets(line, sizeof line, nm) != nullptr) {
    std::istringstream fields(line);
    std::string kind, name;
    fields >> kind >> name;
    name = name.substr(0, name.find('@'));
    ++symbols;
    // The C++ library and the sanitizers' runtime.
    if (StartsWith(name, "_Z") || StartsWith(name, "__asan") || StartsWith(name, "__ubsan") ||
        StartsWith(name, "__sanitizer") || StartsWith(name, "__lsan") || StartsWith(name, "__tsan"))
      continue;
    auto known = [&](const std::vector<std::string>& list) {
      return std::find(list.begin(), list.end(), name) != list.end();
    };
    if (!known(Swept) && !known(NoFailingIo) && !(runtimeInside && known(SanitizerRuntime)))
      unknown.push_back(name);
  }
  int status = ::pclose(nm);
  if (symbols == 0 || status != 0) GTEST_SKIP() << "nm is not available";
  EXPECT_TRUE(unknown.empty()) << "functions the sweep does not know: " << ::testing::PrintToString(unknown);
}

// Faults the sweep found the pager mishandling, each with the one outcome
// it must have. "last" is the last call of the fault-free run.
struct PagerFault {
  const char* Function;
  const char* Call;
  const char* Fault;
  const char* Outcome;  // "same", or the runtime error line
};

TEST(PagerFaults, EachEndsAsItMust) {
  const std::vector<PagerFault> cases{
      // Opening the terminal interrupted: tried again.
      {"open", "1", "EINTR", "same"},
      // Out of memory is not the absence of a terminal.
      {"open", "1", "ENOMEM", "Runtime error 203 at open terminal.\r\n"},
      // Taking raw mode interrupted: tried again.
      {"tcsetattr", "1", "EINTR", "same"},
      // Giving the mode back failed once: tried again, nothing left raw.
      {"tcsetattr", "2", "EIO", "same"},
      // A key read that fails with no hang-up is no end of the keyboard input.
      {"read", "last", "EIO", "Runtime error 005 at read keyboard.\r\n"},
      // The terminal's restore is a write like the others.
      {"write", "last", "EIO", "Runtime error 005 at write console.\r\n"},
  };
  Sweep sweep(Scenario::HelpPager);
  Result base = sweep.Run("");
  ASSERT_EQ(ExitCode(base), 0);
  for (const PagerFault& c : cases) {
    std::string call = std::string(c.Call) == "last" ? std::to_string(base.Calls[c.Function]) : c.Call;
    std::string setting = std::string(c.Function) + ":" + call + ":" + c.Fault;
    SCOPED_TRACE(setting);
    Result r = sweep.Run(setting);
    EXPECT_TRUE(r.Hit);
    EXPECT_FALSE(r.Hung);
    EXPECT_TRUE(r.ModeSame);
    if (std::string(c.Outcome) == "same") {
      EXPECT_TRUE(SameOutput(r, base)) << r.Out;
    } else {
      EXPECT_EQ(r.Err, c.Outcome);
      EXPECT_EQ(ExitCode(r), std::stoi(std::string(c.Outcome).substr(14, 3)));
    }
  }
}

std::vector<SweepCase> AllCases() {
  std::vector<SweepCase> cases;
  for (const auto& [kind, name] : Scenarios)
    for (const FunctionFaults& f : Functions) cases.push_back({kind, name, f});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(AllCalls, FaultSweep, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<SweepCase>& p) {
                           return std::string(p.param.ScenarioName) + "_" + p.param.Faults.Function;
                         });

}  // namespace
