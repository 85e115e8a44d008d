// The UTF-8 verdict inside the census: the bytes counted are the bytes
// judged, range summaries cut anywhere and the census on workers give the
// reference's verdict, the report ends with its lines, and without the
// option nothing changes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <random>
#include <span>
#include <string>
#include <vector>

#include "census/census.h"
#include "census/driver.h"
#include "census/parallel.h"
#include "engine/rangesummary.h"
#include "engine/reference.h"
#include "tests/census_support.h"
#include "tests/reference_harness.h"
#include "tests/program_runner.h"

namespace {

using census::OptionFlagSet;
using censustest::Lines;

// EscList, Details, C1, Total, Sub, Utf8.
constexpr OptionFlagSet Utf8Only{false, false, false, false, false, true};
constexpr OptionFlagSet Utf8AndSub{false, false, false, false, true, true};
constexpr OptionFlagSet Utf8AndEsc{true, false, false, false, false, true};

struct BodyCase {
  const char* Name;
  std::string Input;
  OptionFlagSet Flags;
  std::string Expected;
};

TEST(Utf8Report, TheLastLines) {
  const std::string total3 = " Total:            3 chars, with        0 LF's ";
  const BodyCase cases[] = {
      {"empty input", "", Utf8Only,
       Lines({"", " Total:            0 chars, with        0 LF's ",
              " UTF-8: pure ASCII, no byte above 127"})},
      {"code page 865 letters", "\x91\x9b\x86", Utf8Only,
       Lines({"", total3.c_str(), " UTF-8: not valid; first fault at offset: 0",
              " UTF-8: faults: 3 (a decoder writes one U+FFFD for each)"})},
      {"UTF-8 letters after a byte order mark", "\xef\xbb\xbf\xc3\xa6\xc3\xb8", Utf8Only,
       Lines({"", " Total:            7 chars, with        0 LF's ",
              " UTF-8: valid; code points: 3, beyond ASCII: 3",
              " UTF-8: starts with a byte order mark (EF BB BF)"})},
      // Judged up to the SUB: E2 cut by it, the bytes after not judged.
      {"a sequence cut by the SUB of /S", "\xc3\xa6\xe2\x1a\x82\xac", Utf8AndSub,
       Lines({"", " Total:            4 chars, with        0 LF's ",
              " UTF-8: not valid; first fault at offset: 2",
              " UTF-8: faults: 1 (a decoder writes one U+FFFD for each)"})},
      {"the same without /S", "\xc3\xa6\xe2\x1a\x82\xac", Utf8Only,
       Lines({"", " Total:            6 chars, with        0 LF's ",
              " UTF-8: not valid; first fault at offset: 2",
              " UTF-8: faults: 3 (a decoder writes one U+FFFD for each)"})},
      {"after the ESC list", "\x1b" "E\r\n", Utf8AndEsc,
       Lines({"", " Total:            4 chars, with        1 LF's ",
              " Min, mean and max line length:        3       4.00       3",
              " Found 1 CR-LF combinations ", "", " Total 1 ESC kombinations found: ",
              "1B 45   27  69   ESC  E         1", " UTF-8: pure ASCII, no byte above 127"})},
  };
  for (const BodyCase& c : cases) {
    EXPECT_EQ(censustest::ReportBodyFor(c.Input, c.Flags), c.Expected) << c.Name;
  }
}

std::string RandomBytes(std::mt19937_64& rng, size_t length) {
  static const std::vector<std::string> pieces = {
      "a", "bcd ", "\r\n", "\x1a", "\x1b\x1b", "\xc3\xa6", "\xe2\x82\xac", "\xf0\x9f\x98\x80",
      "\xed\xa0\x80", "\x91", "\xef\xbb\xbf"};
  std::string s;
  while (s.size() < length) s += pieces[rng() % pieces.size()];
  s.resize(length);
  return s;
}

// The verdict on the bytes counted: the first SUB and all before it, with the
// stop.
engine::Utf8Verdict ReferenceVerdict(const std::string& bytes, bool stopAtSub) {
  size_t counted = bytes.size();
  if (stopAtSub && bytes.find('\x1a') != std::string::npos) counted = bytes.find('\x1a') + 1;
  return engine::JudgeReference(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), counted));
}

// The production census against the byte-at-a-time census and the
// reference verdict on the bytes counted, over reads of every size.
TEST(Utf8Census, EqualsTheReference) {
  std::mt19937_64 rng(26);
  censustest::ScratchDir dir;
  std::string input = dir.File("input");
  census::OptionFlagSet saved = census::OptionFlags;
  for (int round = 0; round < 40; ++round) {
    std::string bytes = RandomBytes(rng, rng() % 3 == 0 ? rng() % 300000 : rng() % 3000);
    census::OptionFlags = round % 2 ? Utf8AndSub : Utf8Only;
    censustest::ExpectCensusIsTheReference(input, bytes, "round " + std::to_string(round));
    if (HasFatalFailure()) break;
  }
  census::OptionFlags = saved;
}

engine::RangeSummary Summary(const std::string& bytes, size_t from, size_t to, bool stopAtSub) {
  auto all = std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  return engine::SummariseRange(all.subspan(from, to - from), stopAtSub, true);
}

// Sequences cut by each range boundary, a SUB inside a sequence, a fault
// after the SUB, every offset of the first fault.
TEST(Utf8RangeSummary, JoinedAtEveryTwoCutsGivesTheReference) {
  const std::string inputs[] = {
      "a\xc3\xa6\xe2\x82\xac\xf0\x9f\x98\x80z",
      "\xef\xbb\xbf\xc3\xa6",
      "\xf1\x80\x80\x80\x80\x80",
      "\xc3\xa6\xe2\x1a\x82\xac\x91",
      "\x91\x9b\x86\x1a\xc3\xa6",
      "ab\xe0\x80\xed\xa0\x80\xf4\x90\xc3",
      "\x80\x80\x80\x80\xc3",
  };
  for (const std::string& in : inputs) {
    for (bool sub : {false, true}) {
      engine::RangeSummary whole = Summary(in, 0, in.size(), sub);
      engine::Utf8Verdict want = ReferenceVerdict(in, sub);
      ASSERT_EQ(engine::FinishVerdict(whole.Utf8, engine::CountersOf(whole).CharCount), want);
      for (size_t i = 0; i <= in.size(); ++i) {
        for (size_t j = i; j <= in.size(); ++j) {
          engine::RangeSummary s = Summary(in, 0, i, sub);
          engine::AppendRange(s, Summary(in, i, j, sub));
          engine::AppendRange(s, Summary(in, j, in.size(), sub));
          ASSERT_EQ(s, whole) << "cut at " << i << " and " << j << (sub ? " with /S" : "");
        }
      }
    }
  }
}

std::string RandomUtf8ish(std::mt19937_64& rng, size_t length) {
  static const std::vector<std::string> pieces = {
      "a", "bcd ", "\r\n", "\x1b\x1b", "\xc3\xa6", "\xe2\x82\xac", "\xf0\x9f\x98\x80"};
  std::string s;
  while (s.size() < length) s += pieces[rng() % pieces.size()];
  s.resize(length);
  return s;
}

// Files in tiny ranges among many workers: valid text with a fault or none,
// a SUB or none, against the byte-at-a-time census and its verdict.
TEST(Utf8ParallelCensus, TinyRangesGiveTheReference) {
  census::ParallelSettings savedSettings = census::Parallel;
  census::OptionFlagSet savedFlags = census::OptionFlags;
  census::Parallel.Threshold = 0;
  std::mt19937_64 rng(1803);
  censustest::ScratchDir dir;
  std::string path = dir.File("in");
  for (int round = 0; round < 24; ++round) {
    census::Parallel.Workers = 1 + static_cast<int>(rng() % 16);
    census::Parallel.WorkerReadSize = std::array<size_t, 4>{1, 7, 64, 4096}[round % 4];
    census::Parallel.MinRangeSize = std::array<int64_t, 4>{1, 3, 1000, 1}[round % 4];
    census::Parallel.RangesPerWorker = std::array<int64_t, 4>{64, 16, 4, 1}[round % 4];
    census::OptionFlags = round % 3 == 0 ? Utf8AndSub : Utf8Only;
    // Past the first block, so that the workers have their share.
    std::string bytes = RandomUtf8ish(rng, census::BlockSize + 1 + rng() % 40000);
    size_t afterBlock = bytes.size() - census::BlockSize;
    if (round % 2 == 0) bytes[rng() % bytes.size()] = static_cast<char>(0x80 + rng() % 128);
    if (round % 3 == 0 && round % 6 != 0) bytes[census::BlockSize + rng() % afterBlock] = '\x1a';
    censustest::ExpectCensusIsTheReference(path, bytes, "round " + std::to_string(round));
    if (HasFatalFailure()) break;
  }
  census::Parallel = savedSettings;
  census::OptionFlags = savedFlags;
}

// What the built program writes on standard output, with nothing on
// standard input; the run must end with exit code 0.
std::string OutputOfASuccessfulRun(std::vector<std::string> args) {
  testing_support::RunSpec run;
  run.Args = std::move(args);
  run.StdinPath = "/dev/null";
  testing_support::RunResult result = testing_support::RunProgram(run);
  EXPECT_EQ(result.ExitCode, 0) << result.Err;
  return result.Out;
}

// The built program: with /U the report is the report without it and the
// verdict's lines; without /U nothing is judged.
TEST(Utf8Program, TheOptionOnlyAddsItsLines) {
  censustest::ScratchDir dir;
  std::string input = dir.File("letter.txt");
  censustest::WriteFileBytes(input, "Bl\xc3\xa5" "b\xc3\xa6r\r\n\x1b" "E");
  auto run = [&](std::vector<std::string> args) {
    std::string out = OutputOfASuccessfulRun(std::move(args));
    // The header's time may turn over between two runs.
    return out.substr(out.find("\r\n") + 2);
  };
  std::string without = run({input, "/E", "/T"});
  EXPECT_EQ(run({input, "/E/t/utf8"}), without + Lines({" UTF-8: valid; code points: 10, beyond ASCII: 2"}));
  EXPECT_EQ(run({input, "/E", "/T", "/U:OFF"}), without);
}

// The JSON document carries the verdict only with the option.
TEST(Utf8Program, TheJsonDocumentCarriesTheVerdict) {
  censustest::ScratchDir dir;
  std::string input = dir.File("letter.txt");
  censustest::WriteFileBytes(input, "Hilsen \x8f" "ge\r\n");
  auto document = [&](std::vector<std::string> args) {
    return nlohmann::json::parse(OutputOfASuccessfulRun(std::move(args)));
  };
  EXPECT_FALSE(document({"--json", input}).contains("utf8"));
  EXPECT_EQ(document({"--json", input, "/U"})["utf8"], nlohmann::json::parse(R"({
      "verdict": "not_valid", "code_points": null, "beyond_ascii": null,
      "byte_order_mark": null, "first_fault": 7, "faults": 1})"));
}

}  // namespace
