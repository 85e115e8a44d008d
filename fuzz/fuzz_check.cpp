// The check's scan of any input fed in pieces of any size against the same
// input fed whole, under rule sets that touch every rule: the same faults,
// the same places, columns and messages; every line within the input's
// lines, every offset within its bytes (or just after, for the end). The
// first byte chooses the rules and the faults kept of each; the second the
// piece size; then the input.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "check/faults.h"
#include "check/rules.h"
#include "check/scan.h"

namespace {

constexpr std::array<std::string_view, 8> RuleLists = {
    "one-eol",
    "lf,final-newline,no-trailing-blank,utf8,max-line=7",
    "crlf,no-final-newline,indent=tab,tab-width=3,utf8-bom",
    "cr,latin1,indent=space,max-line=3",
    "no-nul,no-high,no-esc,no-sub,no-lone-cr,no-lone-lf,no-crlf,no-bom,no-tab-indent,no-space-indent",
    "utf16le",
    "utf8,control=off,max-line=1,no-trailing-blank",
    "charset=off,eol=off,indent=tab,no-final-newline",
};

struct Source {
  std::span<const uint8_t> Input;
};

long ReadInput(const void* context, int64_t offset, std::span<uint8_t> into) {
  auto& input = static_cast<const Source*>(context)->Input;
  if (offset >= static_cast<int64_t>(input.size())) return 0;
  size_t n = std::min(into.size(), input.size() - static_cast<size_t>(offset));
  std::memcpy(into.data(), input.data() + offset, n);
  return static_cast<long>(n);
}

std::vector<check::Fault> Faults(std::span<const uint8_t> input, const check::RuleSet& rules, size_t perRule,
                                 size_t piece, bool& binary) {
  check::FaultScan scan;
  check::StartScan(scan, rules, perRule);
  for (size_t at = 0; at < input.size(); at += piece) {
    check::FeedScan(scan, input.subspan(at, std::min(piece, input.size() - at)));
  }
  check::FinishScan(scan);
  binary = scan.Binary;
  std::vector<check::Fault> faults;
  if (binary) return faults;
  Source source{input};
  std::vector<uint8_t> buffer(5);
  if (check::CollectFaults(scan, {ReadInput, &source}, buffer, faults) != 0) std::abort();
  return faults;
}

bool Same(const check::Fault& a, const check::Fault& b) {
  return a.Rule == b.Rule && a.Offset == b.Offset && a.Line == b.Line && a.Column == b.Column &&
         a.Message == b.Message && a.Count == b.Count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  check::RuleListResult given = check::ParseRuleList(RuleLists[data[0] % RuleLists.size()]);
  if (!given.Error.empty()) std::abort();
  check::RuleSet rules = check::ResolveRules({}, given.Rules);
  size_t perRule = 1 + (data[0] >> 3 & 3);
  size_t piece = 1 + data[1];
  std::span<const uint8_t> input(data + 2, size - 2);

  bool wholeBinary = false, piecesBinary = false;
  std::vector<check::Fault> whole = Faults(input, rules, perRule, std::max<size_t>(input.size(), 1), wholeBinary);
  std::vector<check::Fault> pieces = Faults(input, rules, perRule, piece, piecesBinary);
  if (wholeBinary != piecesBinary || whole.size() != pieces.size()) std::abort();
  int64_t lines = 1 + std::count(input.begin(), input.end(), '\n');
  for (size_t k = 0; k < whole.size(); ++k) {
    if (!Same(whole[k], pieces[k])) std::abort();
    const check::Fault& f = whole[k];
    if (f.Line < 1 || f.Line > lines || f.Column < 1 || f.Offset < 0 ||
        f.Offset > static_cast<int64_t>(input.size()) || f.Count < 1 || f.Message.empty()) {
      std::abort();
    }
  }
  return 0;
}
