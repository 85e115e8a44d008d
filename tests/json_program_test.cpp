// The built program with --json: the document read by a real JSON parser
// gives the figures of the text report for the same input; names of any
// bytes come back exactly; --json is found wherever a user puts it; and
// every failure ends as it does without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <ostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "output/json.h"
#include "tests/census_support.h"
#include "tests/program_runner.h"
#include "tests/whole_file.h"

namespace {

using nlohmann::json;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::RunSpec;

RunSpec InDirectory(std::vector<std::string> args, const std::string& directory) {
  RunSpec run;
  run.Args = std::move(args);
  run.StdinPath = "/dev/null";
  run.WorkingDirectory = directory;
  return run;
}

std::string RealPath(const std::string& path) {
  char buffer[PATH_MAX];
  return ::realpath(path.c_str(), buffer) != nullptr ? buffer : path;
}

// Every figure the text report and the document have in common.
struct Figures {
  std::string Path;
  std::array<int64_t, 256> Counts{};
  int64_t Total = -1;
  int64_t LineFeeds = -1;
  std::optional<int64_t> Shortest, Longest;
  std::string Mean;  // the two-decimal text; empty without line statistics
  int64_t CrLf = 0;
  int64_t EscTotal = 0;
  std::map<int, int64_t> Followers;

  bool operator==(const Figures&) const = default;
};

void PrintTo(const Figures& f, std::ostream* out) {
  *out << "path " << f.Path << ", counts";
  for (int b = 0; b < 256; ++b) {
    if (f.Counts[b] != 0) *out << " " << b << ":" << f.Counts[b];
  }
  *out << ", total " << f.Total << ", LF " << f.LineFeeds << ", lines "
       << f.Shortest.value_or(-1) << " " << f.Mean << " " << f.Longest.value_or(-1) << ", CR-LF "
       << f.CrLf << ", ESC " << f.EscTotal << ":";
  for (auto [b, n] : f.Followers) *out << " " << b << ":" << n;
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  size_t at = 0;
  while ((at = line.find_first_not_of(' ', at)) != std::string::npos) {
    size_t end = line.find(' ', at);
    words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

std::vector<std::string> ReportLines(const std::string& report) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t end; (end = report.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(report.substr(at, end - at));
  return lines;
}

// Reads the text report written with the per-character table and the ESC
// list on.
Figures FiguresOfReport(const std::string& report) {
  Figures f;
  std::vector<std::string> lines = ReportLines(report);
  if (lines.size() < 4) {
    ADD_FAILURE() << report;
    return f;
  }
  f.Path = lines[1].substr(std::string("    In file: ").size());
  size_t i = 2;
  // Code in hex, code in decimal, name, and the count in columns 11 to 18;
  // with TOTAL the partner's part follows.
  for (; i < lines.size() && !lines[i].empty(); ++i)
    f.Counts[std::stoi(lines[i].substr(0, 2), nullptr, 16)] = std::stoll(lines[i].substr(10, 8));
  for (++i; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    std::vector<std::string> w = Words(line);
    if (line.starts_with(" Total: ")) {
      f.Total = std::stoll(w[1]);
      f.LineFeeds = std::stoll(w[4]);
    } else if (line.starts_with(" Min, mean and max")) {
      f.Shortest = std::stoll(w[w.size() - 3]);
      f.Mean = w[w.size() - 2];
      f.Longest = std::stoll(w.back());
    } else if (line.starts_with(" Found ")) {
      f.CrLf = std::stoll(w[1]);
    } else if (line.starts_with(" Total ")) {
      f.EscTotal = std::stoll(w[1]);
    } else if (line.starts_with("1B ")) {
      f.Followers[std::stoi(line.substr(3, 2), nullptr, 16)] = std::stoll(w.back());
    }
  }
  return f;
}

// The mean as the document writes it: the report's text, or "" for null.
std::string MeanOf(const std::string& text) {
  json mean = json::parse(text)["lines"]["mean"];
  return mean.is_null() ? "" : mean.get<std::string>();
}

Figures FiguresOfDocument(const std::string& text) {
  json doc = json::parse(text);
  Figures f;
  f.Path = doc["input"]["path"];
  EXPECT_EQ(doc["byte_counts"].size(), 256u);
  for (int b = 0; b < 256; ++b) f.Counts[b] = doc["byte_counts"][b];
  f.Total = doc["total_bytes"];
  const json& lines = doc["lines"];
  f.LineFeeds = lines["line_feeds"];
  if (!lines["shortest"].is_null()) f.Shortest = lines["shortest"].get<int64_t>();
  if (!lines["longest"].is_null()) f.Longest = lines["longest"].get<int64_t>();
  f.Mean = MeanOf(text);
  f.CrLf = doc["crlf_pairs"];
  f.EscTotal = doc["esc"]["total"];
  for (const json& follower : doc["esc"]["followers"])
    f.Followers[follower["byte"]] = follower["count"];
  return f;
}

std::string Repeat(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

std::string EveryByte() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

struct InputCase {
  const char* What;
  std::string Bytes;
  std::vector<std::string> Options;
  bool StopsAtSub;
};

const InputCase InputCases[] = {
    {"empty", "", {}, false},
    {"no LF", "abc\rdef", {}, false},
    {"CR-LF lines", "one\r\ntwo\r\n\r\nthree\r\nrest", {"/T"}, false},
    {"ESC runs", "\x1b\x1b\x1b" "A\x1b[1m\r\n\x1b\x1b\n\x1b\n\x1b", {}, false},
    {"SUB stop", "ab\r\n\x1a" "cd\r\n\x1a", {"/S"}, true},
    {"SUB read past", "ab\r\n\x1a" "cd\r\n\x1a", {"/SUB:OFF"}, false},
    {"bytes above 127", EveryByte() + "\x91\x9b\x86\r\n\x92\x9d\x8f", {"/C1", "/T"}, false},
    // 107 over 40 is held just below 2.675; 297 over 8 is exactly 37.125.
    {"mean rounded down", Repeat("a\n", 27) + Repeat("\n", 13) + Repeat("x", 40), {}, false},
    {"mean rounded up", Repeat(std::string(36, 'y') + "\n", 8) + "z", {}, false},
};

TEST(JsonProgram, TheDocumentGivesTheFiguresOfTheReport) {
  censustest::ScratchDir dir;
  int row = 0;
  for (const InputCase& c : InputCases) {
    SCOPED_TRACE(c.What);
    censustest::WriteFileBytes(dir.File("in.bin"), c.Bytes);
    std::vector<std::string> textArgs{"in.bin", "/E"};
    textArgs.insert(textArgs.end(), c.Options.begin(), c.Options.end());
    RunResult text = RunProgram(InDirectory(textArgs, dir.Path));
    ASSERT_EQ(text.ExitCode, 0) << text.Err;

    // --json anywhere; the options that shape the text report change
    // nothing in the document.
    std::vector<std::string> jsonArgs = textArgs;
    jsonArgs[1] = "/D:OFF";
    jsonArgs.insert(jsonArgs.begin() + (row++ % 3), "--json");
    RunResult doc = RunProgram(InDirectory(jsonArgs, dir.Path));
    ASSERT_EQ(doc.ExitCode, 0) << doc.Err;
    EXPECT_EQ(doc.Err, "");
    ASSERT_TRUE(doc.Out.ends_with("}\n")) << doc.Out;
    EXPECT_EQ(doc.Out.find('\r'), std::string::npos);

    EXPECT_EQ(FiguresOfDocument(doc.Out), FiguresOfReport(text.Out));
    json parsed = json::parse(doc.Out);
    EXPECT_EQ(parsed["stopped_at_sub"], c.StopsAtSub);
    EXPECT_EQ(parsed["input"]["path"], RealPath(dir.Path) + "/in.bin");
    EXPECT_EQ(parsed["input"]["standard_input"], false);
    auto given = [&](const char* option) {
      return std::find(c.Options.begin(), c.Options.end(), option) != c.Options.end();
    };
    json options = {{"esclist", false}, {"details", false}, {"c1", given("/C1")},
                    {"sub", given("/S")}, {"total", given("/T")}};
    EXPECT_EQ(parsed["options"], options);
  }
}

TEST(JsonProgram, TheMeanIsTheReportsText) {
  // Checked apart from the table so that a change in both writers at once
  // cannot go unseen.
  censustest::ScratchDir dir;
  censustest::WriteFileBytes(dir.File("in"), InputCases[7].Bytes);
  EXPECT_EQ(MeanOf(RunProgram(InDirectory({"in", "--json"}, dir.Path)).Out), "2.67");
  censustest::WriteFileBytes(dir.File("in"), InputCases[8].Bytes);
  EXPECT_EQ(MeanOf(RunProgram(InDirectory({"in", "--json"}, dir.Path)).Out), "37.13");
}

std::vector<uint8_t> BytesOfHex(const std::string& hex) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

struct NameCase {
  std::string Name;
  std::string Text;  // what the parser reads back after the directory
};

const std::string Fffd = "\xEF\xBF\xBD";

const NameCase NameCases[] = {
    {"caf\xe9.txt", "caf" + Fffd + ".txt"},
    {"\xff\xfe", Fffd + Fffd},
    {"cut\xe2\x82", "cut" + Fffd + Fffd},
    // A lead byte where a sequence wants its third or fourth byte begins a
    // sequence of its own.
    {"x\xe2\x82\xc3\xa6.txt", "x" + Fffd + Fffd + "\xc3\xa6.txt"},
    {"x\xf0\x9f\x98\xc3\xa6.txt", "x" + Fffd + Fffd + Fffd + "\xc3\xa6.txt"},
    {"\x91\x9b\x86.txt", Fffd + Fffd + Fffd + ".txt"},
    {"\xc3\xa6\xc3\xb8\xc3\xa5-\xe2\x82\xac.txt", "\xc3\xa6\xc3\xb8\xc3\xa5-\xe2\x82\xac.txt"},
    {"q\"uo\\te\x01\x1f\t\n\x7f\x1b[31m.txt", "q\"uo\\te\x01\x1f\t\n\x7f\x1b[31m.txt"},
};

TEST(JsonProgram, NamesOfAnyBytesComeBackExactly) {
  censustest::ScratchDir dir;
  std::string directory = RealPath(dir.Path);
  for (const NameCase& c : NameCases) {
    SCOPED_TRACE(output::HexOfBytes(c.Name));
    censustest::WriteFileBytes(dir.File(c.Name), "x\n");
    RunResult text = RunProgram(InDirectory({c.Name, "/D:OFF"}, dir.Path));
    RunResult doc = RunProgram(InDirectory({"--json", c.Name}, dir.Path));
    ASSERT_EQ(doc.ExitCode, 0) << doc.Err;
    std::string headerPath = ReportLines(text.Out).at(1).substr(13);
    ASSERT_EQ(headerPath, directory + "/" + c.Name);

    json input = json::parse(doc.Out)["input"];
    EXPECT_EQ(input["path"], directory + "/" + c.Text);
    if (c.Text == c.Name) {
      EXPECT_TRUE(input["path_hex"].is_null());
    } else {
      std::vector<uint8_t> exact = BytesOfHex(input["path_hex"]);
      EXPECT_EQ(std::string(exact.begin(), exact.end()), headerPath);
    }
  }
}

// Where --json stands and what it means there: a switch anywhere before
// "--", never a file, not even when one of that name exists; a name after
// "--" or as "./--json".
TEST(JsonProgram, TheSwitchBeforeEndOfOptionsOnly) {
  censustest::ScratchDir dir;
  std::string directory = RealPath(dir.Path);
  censustest::WriteFileBytes(dir.File("--json"), "xyz");
  censustest::WriteFileBytes(dir.File("in.txt"), "a\r\n\r\n");
  auto totalOf = [](const RunResult& r) {
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    return json::parse(r.Out)["total_bytes"].get<int64_t>();
  };

  RunSpec fed = InDirectory({"--json"}, dir.Path);
  fed.StdinPath.clear();
  fed.Stdin = "ab";
  RunResult o = RunProgram(fed);
  EXPECT_EQ(totalOf(o), 2);
  json input = json::parse(o.Out)["input"];
  EXPECT_EQ(input["standard_input"], true);
  EXPECT_EQ(input["path"], directory + "/");

  EXPECT_EQ(totalOf(RunProgram(InDirectory({"./--json", "--json"}, dir.Path))), 3);
  EXPECT_EQ(totalOf(RunProgram(InDirectory({"--json", "/E", "--json", "in.txt"}, dir.Path))), 5);
  EXPECT_EQ(totalOf(RunProgram(InDirectory({"in.txt/E", "--json"}, dir.Path))), 5);

  o = RunProgram(InDirectory({"--", "--json"}, dir.Path));
  EXPECT_EQ(o.ExitCode, 0) << o.Err;
  EXPECT_EQ(ReportLines(o.Out).at(1), "    In file: " + directory + "/--json");

  // After "--" it names the report file, which receives the text report.
  o = RunProgram(InDirectory({"in.txt", "--", "--json"}, dir.Path));
  EXPECT_EQ(o.ExitCode, 0) << o.Err;
  EXPECT_EQ(o.Out, "");
  EXPECT_TRUE(testing_support::ReadWholeFile(dir.File("--json")).starts_with(" QUILVEN"));

  // A report file named beside --json receives the document.
  o = RunProgram(InDirectory({"in.txt", "out.json", "--json"}, dir.Path));
  EXPECT_EQ(o.Out, "");
  EXPECT_EQ(json::parse(testing_support::ReadWholeFile(dir.File("out.json")))["total_bytes"], 5);
}

// Every failure ends exactly as it does without --json: the same lines on
// standard output and standard error and the same exit code, and never a
// document.
TEST(JsonProgram, FailuresAreThoseOfTheTextReport) {
  censustest::ScratchDir dir;
  censustest::WriteFileBytes(dir.File("in.txt"), "abc\r\n");
  struct Case {
    const char* What;
    std::vector<std::string> Args;
    bool CloseStdin;
    std::string StdoutPath;
  };
  const Case cases[] = {
      {"unknown option", {"in.txt", "/XYZ"}, false, ""},
      {"bad value", {"in.txt", "/E:maybe"}, false, ""},
      {"missing input", {"missing.txt"}, false, ""},
      {"too many", {"in.txt", "r.txt", "more"}, false, ""},
      {"report is the input", {"in.txt", "./in.txt"}, false, ""},
      {"report not created", {"in.txt", "--", "nodir/r.txt"}, false, ""},
      {"report disk full", {"in.txt", "/dev/full"}, false, ""},
      {"standard output full", {"in.txt"}, false, "/dev/full"},
      {"read fails", {"/T"}, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    RunSpec plain = InDirectory(c.Args, dir.Path);
    plain.CloseStdin = c.CloseStdin;
    if (c.CloseStdin) plain.StdinPath.clear();
    plain.StdoutPath = c.StdoutPath;
    RunSpec withJson = plain;
    withJson.Args.insert(withJson.Args.begin(), "--json");
    RunResult expected = RunProgram(plain);
    RunResult got = RunProgram(withJson);
    EXPECT_NE(expected.ExitCode, 0);
    EXPECT_EQ(got.ExitCode, expected.ExitCode);
    EXPECT_EQ(got.Out, expected.Out);
    EXPECT_EQ(got.Err, expected.Err);
  }
}

// Ctrl-C after part of the input was counted leaves no document.
TEST(JsonProgram, BreakLeavesNoDocument) {
  RunSpec run;
  run.Args = {"--json"};
  run.Stdin = "abc";
  run.KeepStdinOpen = true;
  run.SignalAfterSeconds = 0.05;
  run.Signal = SIGINT;
  RunResult o = RunProgram(run);
  ASSERT_EQ(o.EndSignal, 0);
  EXPECT_EQ(o.ExitCode, 255);
  EXPECT_EQ(o.Out, "");
}

}  // namespace
