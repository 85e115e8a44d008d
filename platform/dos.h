// The answers to what the program would ask DOS: its version and country
// information, the environment, the program's own path, the date and time,
// and the current directory.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace platform {

struct DosVersion {
  uint8_t Major = 0;
  uint8_t Minor = 0;  // hundredths: 3.30 is Major 3, Minor 30
};

// The system's case-map routine: the upper-case code of c (c itself when it
// has none). Asked only for codes 80h to FFh.
using CaseMapRoutine = uint8_t (*)(uint8_t c);

// The services the national tables are rebuilt from. Each member is a plain
// function so that tests can hand in their own answers.
struct DosServices {
  DosVersion (*Version)();
  // The country's case-map routine, or nullptr when none can be had.
  CaseMapRoutine (*CountryCaseMap)();
  // The 256 collating weights of the current country, or nullptr.
  const std::array<uint8_t, 256>* (*CollatingSequence)();
};

// This system's answer: version 0, so the built-in defaults serve.
const DosServices& SystemDosServices();

// The process environment, as NAME=value strings in their order, ended by a
// null pointer.
char** EnvironmentStrings();

// The running program's real path (/proc/self/exe, else argv[0] made
// absolute). SetProgramArgument records argv[0] at start-up.
void SetProgramArgument(const char* argv0);
std::string RunningProgramPath();

// The current directory, absolute, without a trailing "/" (except "/").
// One that cannot be named (removed, say) is a fatal error.
std::string CurrentDirectory();

// The same without the fatal error: false, and directory untouched, when the
// current directory cannot be named.
bool TryCurrentDirectory(std::string& directory);

struct DateTime {
  int Year, Month, Day, Hour, Minute;
};
DateTime LocalDateTime();

}  // namespace platform
