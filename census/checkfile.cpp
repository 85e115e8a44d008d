#include "census/checkfile.h"

#include <cerrno>

#include "census/filecensus.h"
#include "output/faultline.h"
#include "check/faults.h"
#include "check/scan.h"
#include "platform/breakkey.h"
#include "platform/fileinfo.h"
#include "platform/files.h"
#include "platform/visibletext.h"
#ifdef QUILVEN_HAVE_EDITORCONFIG
#include "platform/editorconfig.h"
#endif

namespace census {

namespace {

bool StopWanted(const CheckInput& input) {
  if (input.Stop == nullptr) return platform::BreakRequested();
  return input.Stop->load(std::memory_order_relaxed);
}

#ifdef QUILVEN_HAVE_EDITORCONFIG
// The name made absolute, as the EditorConfig library needs it: the path
// the header of a report would give.
std::string AbsoluteName(const CheckInput& input, const CheckSettings& s) {
  return HeaderPath(*input.Name, input.Fd, s.HaveDirectory ? &s.CurrentDirectory : nullptr);
}
#endif

// The rules of the file; false, with the reason, where its .editorconfig
// files could not be read.
bool RulesOfFile(const CheckInput& input, const CheckSettings& s, check::RuleSet& rules, std::string& reason) {
  check::RuleSet fromFiles;
#ifdef QUILVEN_HAVE_EDITORCONFIG
  if (s.EditorConfig) {
    platform::EditorConfigAnswer answer = platform::ReadEditorConfig(AbsoluteName(input, s), s.EditorConfigCache);
    if (!answer.Error.empty()) {
      reason = answer.Error;
      return false;
    }
    fromFiles = check::RulesOfEditorConfig(answer.Properties);
  }
#else
  (void)input;
  (void)reason;
#endif
  rules = check::ResolveRules(fromFiles, s.CommandLine);
  return true;
}

// Feeds the file to its end. A short read that reaches the size the file
// had when it was opened is its end (a file that grows while it is read
// may end anywhere).
int FeedFile(check::FaultScan& scan, const CheckInput& input, std::span<uint8_t> buffer) {
  int64_t at = 0;
  for (;;) {
    if (StopWanted(input)) return ECANCELED;
    long n = input.Regular ? platform::ReadAt(input.Fd, buffer.data(), buffer.size(), at)
                           : platform::ReadSome(input.Fd, buffer.data(), buffer.size());
    if (n < 0) return static_cast<int>(-n);
    if (n == 0) return 0;
    check::FeedScan(scan, buffer.first(static_cast<size_t>(n)));
    if (scan.Binary) return 0;
    at += n;
    if (input.Regular && static_cast<size_t>(n) < buffer.size() && at >= input.Size) return 0;
  }
}

long ReadLineBytes(const void* context, int64_t offset, std::span<uint8_t> into) {
  return platform::ReadAt(*static_cast<const int*>(context), into.data(), into.size(), offset);
}

void WriteFaults(const std::vector<check::Fault>& faults, const CheckInput& input, const CheckSettings& s,
                 std::string& text) {
  const std::string& name = *input.Name;
  std::string visible = s.VisibleNames && !s.Json ? platform::VisibleText(name) : std::string();
  const std::string& shown = s.VisibleNames && !s.Json ? visible : name;
  for (const check::Fault& fault : faults) {
    if (s.Json) {
      output::AppendFaultJson(text, name, fault);
    } else {
      output::AppendFaultLine(text, shown, fault, s.Colour);
    }
  }
}

std::string Counted(int64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

int CheckExitStatus(const CheckSummary& summary) {
  if (summary.NotChecked > 0) return 2;
  return summary.Faults > 0 ? 1 : 0;
}

std::string CheckSummaryLine(const CheckSummary& sum) {
  std::string line = Counted(sum.Checked, "file checked", "files checked") + ", " +
                     std::to_string(sum.WithFaults) + " with faults, " + Counted(sum.Faults, "fault", "faults") +
                     ", " + Counted(sum.Binary, "binary file skipped", "binary files skipped");
  if (sum.NotChecked > 0) line += ", " + Counted(sum.NotChecked, "file not checked", "files not checked");
  return line;
}

int CheckOpenFile(const CheckInput& input, const CheckSettings& s, std::span<uint8_t> buffer, std::string& text,
                  CheckedFile& result) {
  result = CheckedFile{};
  check::RuleSet rules;
  if (!RulesOfFile(input, s, rules, result.Reason)) return EINVAL;
  check::FaultScan scan;
  check::StartScan(scan, rules, s.PerRule);
  int error = FeedFile(scan, input, buffer);
  result.Bytes = scan.Offset;
  if (error != 0) return error;
  if (scan.Binary) {
    result.Binary = true;
    if (s.Json) output::AppendSkippedJson(text, *input.Name);
    return 0;
  }
  check::FinishScan(scan);
  if (!check::HasFaults(scan)) return 0;
  for (const check::RuleTally& t : scan.Tallies) result.Faults += t.Count;
  std::vector<check::Fault> faults;
  check::ByteSource source;
  if (input.Regular) source = {ReadLineBytes, &input.Fd};
  error = check::CollectFaults(scan, source, buffer, faults);
  if (error != 0) return error;
  WriteFaults(faults, input, s, text);
  return 0;
}

}  // namespace census
