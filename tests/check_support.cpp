/*
 * Turns rule words into a full rule set and runs a text in memory through the scan. The pieces are
 * fed in order, the scan is finished, and only then are the faults collected, which reads the text
 * a second time through a callback. A binary text returns before that step, with no faults.
 */
#include "tests/check_support.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace testing_support {

check::RuleSet RulesOfWords(std::string_view words) {
  // ParseRuleList refuses an empty list, but here it stands for the defaults alone.
  if (words.empty()) return check::ResolveRules(check::RuleSet{}, check::RuleSet{});
  check::RuleListResult given = check::ParseRuleList(words);
  if (!given.Error.empty()) throw std::invalid_argument(given.Error);
  return check::ResolveRules(check::RuleSet{}, given.Rules);
}

namespace {

long ReadText(const void* context, int64_t offset, std::span<uint8_t> into) {
  auto* text = static_cast<const std::string_view*>(context);
  // Zero tells the reader that the text has ended.
  if (offset >= static_cast<int64_t>(text->size())) return 0;
  size_t n = std::min(into.size(), text->size() - static_cast<size_t>(offset));
  std::memcpy(into.data(), text->data() + offset, n);
  return static_cast<long>(n);
}

std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

CheckedText CheckText(std::string_view text, const check::RuleSet& rules, size_t perRule,
                      const std::vector<size_t>& cuts) {
  check::FaultScan scan;
  check::StartScan(scan, rules, perRule);
  size_t at = 0;
  for (size_t cut : cuts) {
    cut = std::min(cut, text.size());
    // A cut behind the last one is passed over; an equal one feeds an empty piece.
    if (cut < at) continue;
    check::FeedScan(scan, Bytes(text.substr(at, cut - at)));
    at = cut;
  }
  check::FeedScan(scan, Bytes(text.substr(at)));
  check::FinishScan(scan);
  CheckedText out;
  out.Binary = scan.Binary;
  if (scan.Binary) return out;
  // ReadText gets this variable's address, so it must outlive the collecting.
  std::string_view source = text;
  std::vector<uint8_t> buffer(7);  // small, so that lines are read in pieces
  check::CollectFaults(scan, {ReadText, &source}, buffer, out.Faults);
  for (const check::Fault& f : out.Faults) {
    out.Lines.push_back(std::to_string(f.Line) + ":" + std::to_string(f.Column) + ":" + std::to_string(f.Offset) +
                        " " + std::string(check::NameOf(f.Rule).Name) + " " + std::to_string(f.Count));
  }
  return out;
}

}  // namespace testing_support
