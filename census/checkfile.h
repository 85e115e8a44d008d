// The check of one open file of a run: its rules (the command line's over
// those of its .editorconfig files, over the default rules), the scan of
// its bytes, and its faults as the run writes them. On any thread: nothing
// here writes, ends the program or touches the terminal.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>

#include "check/rules.h"

namespace census {

// What every file's check needs, fixed before the first worker starts.
struct CheckSettings {
  check::RuleSet CommandLine;  // the rules of --rules=LIST
  bool EditorConfig = true;    // false: --no-editorconfig
  size_t PerRule = 1;          // faults written of each rule in each file
  bool Json = false;           // JSON Lines instead of the GNU lines
  bool Colour = false;         // the GNU lines in colour
  bool VisibleNames = false;   // names made harmless: the output is a terminal
  bool HaveDirectory = false;  // for the absolute names .editorconfig files are found by
  std::string CurrentDirectory;
};

struct CheckedFile {
  bool Binary = false;  // skipped: a NUL byte where no rule asks for text
  int64_t Faults = 0;   // every fault found, also those beyond PerRule
  std::string Reason;   // why the file could not be checked, when not an errno's
};

// The input of one check: a regular file read at offsets (its lines are
// read again for the columns of its faults), or a stream read as it comes
// (the columns then counted in bytes).
struct CheckInput {
  const std::string* Name = nullptr;  // as given
  int Fd = -1;
  bool Regular = true;
  int64_t Size = 0;  // a regular file's size when it was opened
  // Asked between reads: a worker's flag, or, where null, Ctrl-C.
  const std::atomic<bool>* Stop = nullptr;
};

// Appends the file's fault lines (or objects) to output. Returns 0, the
// errno of a failed read (ECANCELED when asked to stop), or EINVAL with
// Reason set where its .editorconfig files could not be read.
int CheckOpenFile(const CheckInput& input, const CheckSettings& settings, std::span<uint8_t> buffer,
                  std::string& output, CheckedFile& result);

}  // namespace census
