// The check of one open file of a run: its rules (the command line's over
// those of its .editorconfig files, over the default rules), the scan of
// its bytes, and its faults as the run writes them. On any thread: nothing
// here writes, ends the program or touches the terminal.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "census/checkwalk.h"
#include "check/rules.h"

namespace platform {
struct EditorConfigCache;
}

namespace census {

// The form of the faults on standard output: the GNU lines, GitHub
// workflow commands, one SARIF log, or JSON Lines.
enum class FaultFormat : uint8_t { Gnu, Github, Sarif, Json };

// What every file's check needs, fixed before the first worker starts.
struct CheckSettings {
  FaultFormat Format = FaultFormat::Gnu;
  // What the walks of the directories given say of their names; null
  // where no directory was given.
  const WalkedNames* Walked = nullptr;
  check::RuleSet CommandLine;  // the rules of --rules=LIST
  bool EditorConfig = true;    // false: --no-editorconfig
  size_t PerRule = 1;          // faults written of each rule in each file
  bool Json = false;           // JSON Lines instead of the GNU lines
  bool Colour = false;         // the GNU lines in colour
  bool VisibleNames = false;   // names made harmless: the output is a terminal
  bool HaveDirectory = false;  // for the absolute names .editorconfig files are found by
  std::string CurrentDirectory;
  // The directories without .editorconfig files, shared by the workers;
  // null: none kept.
  platform::EditorConfigCache* EditorConfigCache = nullptr;
};

struct CheckedFile {
  int64_t Bytes = 0;    // read
  bool Binary = false;  // skipped: a NUL byte where no rule asks for text
  int64_t Faults = 0;   // every fault found, also those beyond PerRule
  std::string Reason;   // why the file could not be checked, when not an errno's
  std::string Skipped;  // why a walked name was not checked (a link, ...)
  check::RuleBits Rules = 0;  // the rules of the faults written
};

// What the walk said of a name; null for a name not walked.
const WalkedFacts* FactsOf(const CheckSettings& settings, const std::string& name);

// What a whole check found: the summary at a terminal, and the exit status.
struct CheckSummary {
  int64_t Checked = 0;     // files checked as text
  int64_t WithFaults = 0;
  int64_t Faults = 0;
  int64_t Binary = 0;      // skipped
  int64_t NotChecked = 0;  // missing, unreadable, a read error
  int64_t Skipped = 0;     // walked names not checked: links, special files, ...
};

// 2 when a file could not be checked, else 1 when a fault was found, else 0.
int CheckExitStatus(const CheckSummary& summary);

// "12 files checked, 3 with faults, 17 faults, 2 binary files skipped",
// and how many could not be checked where any.
std::string CheckSummaryLine(const CheckSummary& summary);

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

// The SARIF log's opening and its end: the rules whose faults were
// written, the names skipped or not checked as notices.
struct SarifNote {
  std::string Name;
  std::string Message;
  bool Failed = false;
};
std::string SarifLogStart();
std::string SarifLogEnd(check::RuleBits rules, const std::vector<SarifNote>& notes,
                        const CheckSettings& settings);

// Appends the file's fault lines (or objects) to output. Returns 0, the
// errno of a failed read (ECANCELED when asked to stop), or EINVAL with
// Reason set where its .editorconfig files could not be read.
int CheckOpenFile(const CheckInput& input, const CheckSettings& settings, std::span<uint8_t> buffer,
                  std::string& text, CheckedFile& result);

}  // namespace census
