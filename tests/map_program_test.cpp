// The program's byte map redirected: plain text against the golden map, the
// options applied as to the report, and --json with --map refused before
// any file is touched.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/census_support.h"
#include "tests/program_runner.h"
#include "tests/whole_file.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RunProgram;
using testing_support::RunSpec;

// Counts at every step of the compact form, a control byte, a national
// letter and the blank-glyph bytes, in seven lines.
std::string CraftedBytes() {
  std::string bytes;
  auto add = [&bytes](char c, int64_t n) { bytes.append(static_cast<size_t>(n), c); };
  add('A', 1);
  add('\n', 1);
  add('B', 999);
  add('\n', 1);
  add('C', 1000);
  add('\r', 1);
  add('\n', 1);
  add('D', 999999);
  add('\n', 1);
  add('E', 1000000);
  add('\n', 1);
  add('\x1b', 3);
  add('\x86', 12345);
  add('\n', 1);
  add('\xff', 1999);
  add('\0', 2);
  add(' ', 10);
  add('\n', 1);
  return bytes;
}

std::string Golden(const std::string& name) {
  return testing_support::ReadWholeFile(std::string(QUILVEN_SOURCE_DIR) + "/tests/data/" + name);
}

std::string PathLine(const std::string& path) {
  return " Byte map of: " + fs::canonical(path).string() + "\n";
}

TEST(MapRedirected, PlainTextAsTheGoldenMap) {
  censustest::ScratchDir dir;
  std::string input = dir.File("crafted.bin");
  censustest::WriteFileBytes(input, CraftedBytes());
  RunSpec spec;
  spec.Args = {input, "--map"};
  spec.Environment = {"TERM=xterm"};
  testing_support::RunResult piped = RunProgram(spec);
  ASSERT_EQ(piped.ExitCode, 0) << piped.Err;
  EXPECT_EQ(piped.Err, "");
  EXPECT_EQ(piped.Out, PathLine(input) + Golden("crafted.map"));

  // A report file holds the same map; the switch may stand anywhere before
  // "--".
  spec.Args = {"--map", input, dir.File("map.txt")};
  ASSERT_EQ(RunProgram(spec).ExitCode, 0);
  EXPECT_EQ(testing_support::ReadWholeFile(dir.File("map.txt")), piped.Out);
}

TEST(MapRedirected, OptionsApplyAsToTheReport) {
  censustest::ScratchDir dir;
  std::string input = dir.File("in.txt");
  censustest::WriteFileBytes(input, "ab\r\n\x80\x1a" "after");
  RunSpec spec;
  spec.Args = {input, "--map", "/S", "/U", "/C1"};
  testing_support::RunResult run = RunProgram(spec);
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  std::string lines = run.Out.substr(PathLine(input).size());
  // Up to the SUB only: six bytes, and the verdict on them.
  EXPECT_TRUE(lines.starts_with(" Total: 6 bytes, 1 LF's, 1 CR-LF\n"
                                " Lines: min 3, mean 6.00, max 3\n"
                                " UTF-8: not valid; first fault at offset: 4, faults: 1\n"))
      << lines;
  // With /C1 80h shows the picture of 00h, a blank; without, its letter.
  auto firstCellOfRow8 = [](const std::string& map) {
    size_t at = map.find("_F\n") + 2;
    for (int k = 0; k < 8; ++k) at = map.find('\n', at + 1);
    return map.substr(at + 1, map.find('\n', at + 1) - at - 1);
  };
  EXPECT_TRUE(firstCellOfRow8(lines).starts_with("   1 ")) << lines;
  spec.Args.pop_back();
  EXPECT_TRUE(firstCellOfRow8(RunProgram(spec).Out).starts_with("   1\xC3\x87"));
}

// Redirected, the map names its input in the visible form too: the map is
// valid UTF-8 without a control character, whatever the name's bytes.
TEST(MapRedirected, TheInputsNameInItsVisibleForm) {
  censustest::ScratchDir dir;
  std::string input = dir.File("m\x1b[2J\x07\xc2\x9b\xff");
  censustest::WriteFileBytes(input, "x\n");
  RunSpec spec;
  spec.Args = {input, "--map"};
  testing_support::RunResult piped = RunProgram(spec);
  ASSERT_EQ(piped.ExitCode, 0) << piped.Err;
  const std::string title = " Byte map of: " + dir.File("m\\x1B[2J\\x07\\xC2\\x9B\\xFF") + "\n";
  EXPECT_TRUE(piped.Out.starts_with(title)) << piped.Out.substr(0, 200);
  spec.Args.push_back(dir.File("map.txt"));
  ASSERT_EQ(RunProgram(spec).ExitCode, 0);
  EXPECT_EQ(testing_support::ReadWholeFile(dir.File("map.txt")), piped.Out);
}

// The CR-LF figure counts the pairs, not the CRs nor the LFs.
TEST(MapRedirected, TheCrLfFigureCountsThePairs) {
  censustest::ScratchDir dir;
  std::string input = dir.File("in.txt");
  censustest::WriteFileBytes(input, "a\r\r\nb\n\rc\r\n\n");
  RunSpec spec;
  spec.Args = {input, "--map"};
  testing_support::RunResult run = RunProgram(spec);
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_TRUE(run.Out.substr(PathLine(input).size()).starts_with(" Total: 11 bytes, 4 LF's, 2 CR-LF\n"))
      << run.Out;
}

TEST(MapRedirected, WithJsonIsAParameterErrorBeforeAnyFile) {
  censustest::ScratchDir dir;
  std::string input = dir.File("in.txt");
  censustest::WriteFileBytes(input, "x\n");
  for (const auto& args : {std::vector<std::string>{input, dir.File("out.txt"), "--json", "--map"},
                           std::vector<std::string>{"--map", input, "--json", dir.File("out.txt")}}) {
    RunSpec spec;
    spec.Args = args;
    testing_support::RunResult run = RunProgram(spec);
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "Parameters: --json and --map cannot be given together\r\n");
    EXPECT_FALSE(fs::exists(dir.File("out.txt")));
  }
}

// A file large enough for the workers gives the map of one thread.
TEST(MapRedirected, TheWorkersGiveTheSameMap) {
  censustest::ScratchDir dir;
  std::string input = dir.File("large.bin");
  std::string bytes;
  for (int k = 0; k < 3; ++k) bytes += CraftedBytes();
  censustest::WriteFileBytes(input, bytes);
  RunSpec spec;
  spec.Args = {input, "--map"};
  spec.Environment = {"QUILVEN_THREADS=1"};
  testing_support::RunResult one = RunProgram(spec);
  spec.Environment = {"QUILVEN_THREADS=4"};
  testing_support::RunResult four = RunProgram(spec);
  ASSERT_EQ(one.ExitCode, 0) << one.Err;
  EXPECT_EQ(four.ExitCode, 0) << four.Err;
  EXPECT_EQ(four.Out, one.Out);
  EXPECT_NE(one.Out.find(" Total: 6049098 bytes, 21 LF's, 3 CR-LF\n"), std::string::npos) << one.Out;
}

}  // namespace
