// Runs the built program as a child process, the way a shell would, and
// collects what it wrote and how it ended. The child has no controlling
// terminal, so the program behaves as in a batch job.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct RunSpec {
  std::vector<std::string> Args;            // without the program name
  std::string Program;                      // empty: the program under test
  std::string Stdin;                        // fed through a pipe in uneven pieces, then closed
  bool KeepStdinOpen = false;               // leave the stdin pipe open until the end
  std::string StdinPath;                    // non-empty: standard input is this file instead
  bool CloseStdin = false;                  // start with standard input closed
  std::string StdoutPath;                   // non-empty: standard output goes to this file
  bool CloseStdout = false;                 // start with standard output closed
  std::vector<std::string> Environment;     // NAME=value strings; empty: inherit
  std::string WorkingDirectory;             // empty: the test's own
  // Run as an ordinary user: when the test runs as root, the child takes
  // the user and group nobody before the program starts, so that file
  // permissions hold for it.
  bool AsOrdinaryUser = false;
  // >= 0: send Signal that long after the program has taken up all of
  // Stdin (from the start when there is none), so that it is known to be
  // waiting for more.
  double SignalAfterSeconds = -1;
  int Signal = 2;
  int TimeoutSeconds = 30;
};

struct RunResult {
  int ExitCode = -1;    // 128 + signal number when ended by a signal
  int EndSignal = 0;    // the signal that ended it; 0 when it exited
  std::string Out;      // empty when StdoutPath is given
  std::string Err;
};

// The path of the program under test (set by the build).
std::string ProgramPath();

RunResult RunProgram(const RunSpec& setup);

}  // namespace testing_support
