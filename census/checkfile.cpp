#include "census/checkfile.h"

#include <cerrno>

#include "output/faultline.h"
#include "check/faults.h"
#include "check/scan.h"
#include "platform/breakkey.h"
#include "platform/fileinfo.h"
#include "platform/files.h"
#include "platform/pathname.h"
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

// The name made absolute, as the EditorConfig library needs it.
std::string AbsoluteName(const CheckInput& input, const CheckSettings& s) {
  const std::string& name = *input.Name;
  const platform::LinkReader readLink = platform::SymbolicLinkTarget;
  if (!name.empty() && name[0] == '/') return platform::ExpandPath(name, "/", readLink);
  if (s.HaveDirectory) return platform::ExpandPath(name, s.CurrentDirectory, readLink);
  return platform::PathOfOpenFile(input.Fd);
}

// The rules of the file; false, with the reason, where its .editorconfig
// files could not be read.
bool RulesOfFile(const CheckInput& input, const CheckSettings& s, check::RuleSet& rules, std::string& reason) {
  check::RuleSet fromFiles;
#ifdef QUILVEN_HAVE_EDITORCONFIG
  if (s.EditorConfig) {
    platform::EditorConfigAnswer answer = platform::ReadEditorConfig(AbsoluteName(input, s));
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
                 std::string& output) {
  const std::string& name = *input.Name;
  std::string visible = s.VisibleNames && !s.Json ? platform::VisibleText(name) : std::string();
  const std::string& shown = s.VisibleNames && !s.Json ? visible : name;
  for (const check::Fault& fault : faults) {
    if (s.Json) {
      output::AppendFaultJson(output, name, fault);
    } else {
      output::AppendFaultLine(output, shown, fault, s.Colour);
    }
  }
}

}  // namespace

int CheckOpenFile(const CheckInput& input, const CheckSettings& s, std::span<uint8_t> buffer, std::string& output,
                  CheckedFile& result) {
  result = CheckedFile{};
  check::RuleSet rules;
  if (!RulesOfFile(input, s, rules, result.Reason)) return EINVAL;
  check::FaultScan scan;
  check::StartScan(scan, rules, s.PerRule);
  if (int error = FeedFile(scan, input, buffer)) return error;
  if (scan.Binary) {
    result.Binary = true;
    if (s.Json) output::AppendSkippedJson(output, *input.Name);
    return 0;
  }
  check::FinishScan(scan);
  if (!check::HasFaults(scan)) return 0;
  for (const check::RuleTally& t : scan.Tallies) result.Faults += t.Count;
  std::vector<check::Fault> faults;
  check::ByteSource source;
  if (input.Regular) source = {ReadLineBytes, &input.Fd};
  if (int error = check::CollectFaults(scan, source, buffer, faults)) return error;
  WriteFaults(faults, input, s, output);
  return 0;
}

}  // namespace census
