// Runs the built program as a child process, the way a shell would, and
// collects what it wrote and how it ended. The child has no controlling
// terminal, so the program behaves as in a batch job.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct RunSpec {
  std::vector<std::string> Args;            // without the program name
  std::string Stdin;                        // fed through a pipe, then closed
  bool CloseStdout = false;                 // start with standard output closed
  std::vector<std::string> Environment;     // NAME=value strings; empty: inherit
  std::string WorkingDirectory;             // empty: the test's own
  double SignalAfterSeconds = -1;           // >= 0: send Signal after that long
  int Signal = 2;
  bool KeepStdinOpen = false;               // leave the stdin pipe open until the end
  int TimeoutSeconds = 30;
};

struct RunResult {
  int ExitCode = -1;  // 128 + signal number when killed by a signal
  std::string Out;
  std::string Err;
};

// The path of the program under test (set by the build).
std::string ProgramPath();

RunResult RunProgram(const RunSpec& spec);

}  // namespace testing_support
