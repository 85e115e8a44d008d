#include "census/checkfile.h"

#include <algorithm>
#include <cerrno>

#include "census/filecensus.h"
#include "output/faultline.h"
#include "output/figures.h"
#include "output/github.h"
#include "output/sarif.h"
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
  (void)reason;
#endif
  // .gitattributes' eol is the line-end rule where .editorconfig gives none.
  const WalkedFacts* facts = FactsOf(s, *input.Name);
  if (facts != nullptr && facts->Eol != check::LineEndRule::Unset &&
      fromFiles.LineEnd == check::LineEndRule::Unset) {
    fromFiles.LineEnd = facts->Eol;
  }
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

output::CharCount CharCountOf(const check::RuleSet& rules) {
  switch (rules.Charset) {
    case check::CharsetRule::Latin1: return output::CharCount::Byte;
    case check::CharsetRule::Utf16Le: return output::CharCount::Utf16Le;
    case check::CharsetRule::Utf16Be: return output::CharCount::Utf16Be;
    default: return output::CharCount::Utf8;
  }
}

// Where a fault is as CI systems count it: the characters before it on its
// line, and the hash of its line's bytes (its LF, and a CR before it, left
// out), read back from the file a buffer at a time, however long the line.
struct LineFacts {
  int64_t Column = 1;
  uint64_t Hash = 0;
};

int ReadLineFacts(const check::ByteSource& source, const check::Fault& fault, std::string_view path,
                  output::CharCount count, std::span<uint8_t> buffer, LineFacts& facts) {
  output::FaultLineHash hash(check::NameOf(fault.Rule).Name, path);
  if (source.Read == nullptr) {  // a stream: its bytes are gone
    facts = {fault.Column, hash.State};
    return 0;
  }
  int64_t start = fault.Offset;
  while (start > 0) {
    int64_t from = std::max<int64_t>(0, start - static_cast<int64_t>(buffer.size()));
    long n = source.Read(source.Context, from, buffer.first(static_cast<size_t>(start - from)));
    if (n < 0) return static_cast<int>(-n);
    if (n == 0) break;
    std::string_view piece(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(n));
    size_t lf = piece.rfind('\n');
    if (lf != std::string_view::npos) {
      start = from + static_cast<int64_t>(lf) + 1;
      break;
    }
    start = from;
  }
  output::CharCounter counter;
  counter.Count = count;
  bool heldCr = false;  // a CR at a piece's end, fed once the next shows no LF after it
  for (int64_t at = start;;) {
    long n = source.Read(source.Context, at, buffer);
    if (n < 0) return static_cast<int>(-n);
    std::string_view piece(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(n));
    size_t lf = piece.find('\n');
    std::string_view line = piece.substr(0, lf);
    if (at < fault.Offset) {
      counter.Add(piece.substr(0, static_cast<size_t>(std::min<int64_t>(fault.Offset - at, n))));
    }
    if (heldCr && !(lf == 0)) hash.Add("\r");
    heldCr = false;
    bool ends = lf != std::string_view::npos || n == 0;
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
      heldCr = !ends;
    }
    hash.Add(line);
    if (ends) break;
    at += n;
  }
  facts = {counter.Column(), hash.State};
  return 0;
}

// The faults in the run's form. A GitHub command and a SARIF result carry
// the column in characters and the SARIF result its line's fingerprint,
// both read back from the file.
int WriteFaults(const std::vector<check::Fault>& faults, const CheckInput& input, const CheckSettings& s,
                const check::RuleSet& rules, const check::ByteSource& source, std::span<uint8_t> buffer,
                std::string& text, CheckedFile& result) {
  const std::string& name = *input.Name;
  for (const check::Fault& fault : faults) result.Rules |= check::BitOf(fault.Rule);
  if (s.Format == FaultFormat::Json) {
    for (const check::Fault& fault : faults) output::AppendFaultJson(text, name, fault);
    return 0;
  }
  if (s.Format == FaultFormat::Gnu) {
    std::string visible = s.VisibleNames ? platform::VisibleText(name) : std::string();
    const std::string& shown = s.VisibleNames ? visible : name;
    for (const check::Fault& fault : faults) output::AppendFaultLine(text, shown, fault, s.Colour);
    return 0;
  }
  const WalkedFacts* walked = FactsOf(s, name);
  WalkedFacts given = walked == nullptr ? ArtifactOfName(name) : WalkedFacts{};
  const WalkedFacts& artifact = walked == nullptr ? given : *walked;
  std::vector<output::SarifFault> results;
  for (const check::Fault& fault : faults) {
    LineFacts facts;
    int error = ReadLineFacts(source, fault, artifact.UriPath, CharCountOf(rules), buffer, facts);
    if (error != 0) return error;
    std::string_view rule = check::NameOf(fault.Rule).Name;
    if (s.Format == FaultFormat::Github) {
      output::AppendGithubCommand(text, {name, fault.Line, facts.Column, rule, fault.Message});
    } else {
      results.push_back({rule, fault.Message, fault.Line, facts.Column, fault.Count, facts.Hash});
    }
  }
  if (s.Format == FaultFormat::Sarif) {
    // Every result after a comma: the run takes the first one away.
    bool first = false;
    output::AppendSarifResults(text, {artifact.UriPath, artifact.BaseId}, results, first);
  }
  return 0;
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
  if (sum.Skipped > 0) line += ", " + Counted(sum.Skipped, "other name skipped", "other names skipped");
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
  return WriteFaults(faults, input, s, rules, source, buffer, text, result);
}

const WalkedFacts* FactsOf(const CheckSettings& settings, const std::string& name) {
  if (settings.Walked == nullptr) return nullptr;
  auto found = settings.Walked->find(name);
  return found == settings.Walked->end() ? nullptr : &found->second;
}

std::string SarifLogStart() {
  std::string text;
  output::AppendSarifStart(text);
  return text;
}

std::string SarifLogEnd(check::RuleBits rules, const std::vector<SarifNote>& notes,
                        const CheckSettings& settings) {
  std::vector<output::SarifRule> used;
  for (const check::FaultRuleName& r : check::FaultRuleNames) {
    if ((rules & check::BitOf(r.Rule)) != 0) used.push_back({r.Name, r.Description});
  }
  std::vector<WalkedFacts> artifacts;
  artifacts.reserve(notes.size());
  for (const SarifNote& note : notes) {
    const WalkedFacts* walked = FactsOf(settings, note.Name);
    artifacts.push_back(walked != nullptr ? *walked : ArtifactOfName(note.Name));
  }
  std::vector<output::SarifNotice> notices;
  for (size_t i = 0; i < notes.size(); ++i) {
    notices.push_back({{artifacts[i].UriPath, artifacts[i].BaseId}, notes[i].Message, notes[i].Failed});
  }
  std::string text;
  output::AppendSarifEnd(text, output::ProgramVersion, used, notices);
  return text;
}

}  // namespace census
