// The places of the WHERE option through the census of a file: on the range
// workers (1, 2 and 16, ranges and reads of many sizes), through the built
// program with the file and the same bytes through a pipe, in the report
// and the JSON documents; and the switches that go with it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "census/census.h"
#include "census/driver.h"
#include "census/parallel.h"
#include "engine/placesreference.h"
#include "output/places.h"
#include "tests/census_support.h"
#include "tests/program_runner.h"
#include "tests/scratch_dir.h"

namespace {

using census::Parallel;
using nlohmann::json;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::RunSpec;

// Text with every kind now and then: NUL, controls, ESC, SUB, bytes above
// 127 (UTF-8 and not), CR, CR LF, blanks and tabs at both ends of lines.
std::string RandomText(std::mt19937& random, size_t size) {
  // The NUL is built with a length because a string made from the literal "\0" would be empty. The
  // first three pieces must stay ordinary text and LF, since RandomText draws on them more often.
  static const std::string pieces[] = {
      "word ", "words", "\n", "\r\n", " \n", "\t", "  x", "\r", std::string(1, '\0'),
      "\x01", "\x1b[1m", "\x1a", "\xc3\xa9", "\xe2\x82\xac", "\x91", "\xff", "\n\t y", "\n  z",
  };
  std::string text;
  while (text.size() < size) {
    auto r = static_cast<uint32_t>(random() % 100);
    // Six draws in ten take one of the first three pieces; the rest pick from the whole list, so
    // unusual bytes stay scattered among words and lines.
    text += r < 60 ? pieces[r % 3] : pieces[random() % std::size(pieces)];
  }
  // Cuts the last piece to the exact size, which may leave a UTF-8 sequence unfinished at the end.
  text.resize(size);
  return text;
}

// One line for each kind, with its count and then its places as offset, line:column/character
// column, length and characters. Comparing two such strings covers all of these at once and shows
// the differing kind when a test fails.
std::string Show(const engine::FilePlaces& f) {
  std::string s;
  for (size_t k = 0; k < engine::PlaceKindCount; ++k) {
    s += std::string(engine::PlaceKindNames[k]) + " " + std::to_string(f[k].Count) + ":";
    for (const engine::Place& p : f[k].Places)
      s += " @" + std::to_string(p.Offset) + " " + std::to_string(p.Line) + ":" +
           std::to_string(p.Column) + "/" + std::to_string(p.CharColumn) + " " +
           std::to_string(p.Length) + " " + std::to_string(p.Characters);
    s += "\n";
  }
  return s;
}

// Hands the reference the same limit, line length and UTF-8 choice that the census reads from its
// flags; the two results can agree only if these match.
engine::PlaceSettings SettingsOf(const census::OptionFlagSet& flags) {
  return {flags.PlaceLimit, flags.MaxLine, flags.Utf8};
}

class PlacesCensus : public testing::Test {
 protected:
  // Parallel and OptionFlags are shared by the whole process, so the first is saved and the second
  // cleared, and TearDown undoes whatever a round has set.
  void SetUp() override {
    saved_ = Parallel;
    census::OptionFlags = {};
  }
  void TearDown() override {
    Parallel = saved_;
    census::OptionFlags = {};
  }
  censustest::ScratchDir dir_;

 private:
  census::ParallelSettings saved_;
};

TEST_F(PlacesCensus, OnAnyNumberOfWorkersAndReadsTheReference) {
  // A fixed seed gives the same rounds on each run, so a failing round number can be reproduced.
  std::mt19937 random(26);
  std::string path = dir_.File("in");
  // Reads of one byte and very small ranges put boundaries inside CR LF pairs, UTF-8 sequences and
  // runs of blanks, where a place has to be pieced together from two sides.
  struct Split {
    size_t ReadSize;
    int64_t MinRangeSize, RangesPerWorker;
  } splits[] = {{1, 1, 64}, {7, 3, 16}, {64, 1000, 4}, {4096, 1, 1}, {65536, 4096, 8}};
  for (int round = 0; round < 30; ++round) {
    // The splits repeat every 5 rounds and the worker counts every 3, so 15 rounds pair each split
    // with each count, and 30 rounds do so twice.
    const Split& split = splits[round % 5];
    Parallel = census::ParallelSettings{};
    Parallel.Threshold = 0;
    Parallel.WorkerReadSize = split.ReadSize;
    Parallel.MinRangeSize = split.MinRangeSize;
    Parallel.RangesPerWorker = split.RangesPerWorker;
    Parallel.Workers = std::array{1, 2, 16}[round % 3];
    census::OptionFlags.Where = true;
    census::OptionFlags.Sub = round % 4 == 0;
    census::OptionFlags.Utf8 = round % 2 == 0;
    census::OptionFlags.PlaceLimit = 1 + round % 5;
    // -1 turns the long-line kind off. Otherwise the limit grows from 3 to 32 with the round,
    // short enough for random lines to exceed it.
    census::OptionFlags.MaxLine = round % 3 == 1 ? -1 : 3 + round;
    // Mostly past the first block, so that the workers have their share.
    size_t size = round % 6 == 0 ? random() % 30000 : census::BlockSize + random() % 60000;
    std::string bytes = RandomText(random, size);
    // Random text holds many SUB bytes, and the first would come near the start. They are replaced
    // by "z", and rounds 0, 8, 16 and 24 get a single one back at a random position; rounds 4, 12,
    // 20 and 28 run with the option on and no SUB at all.
    if (census::OptionFlags.Sub) {
      for (char& c : bytes) c = c == '\x1a' ? 'z' : c;
      if (round % 8 == 0) bytes[random() % bytes.size()] = '\x1a';
    }
    censustest::WriteFileBytes(path, bytes);
    engine::FilePlaces places;
    census::OpenInput(path);
    census::RunCensus(&places);
    census::CloseInput();
    std::span<const uint8_t> in(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    // The reference works on the bytes in memory, with no ranges or reads, so a difference points
    // to how the census divides or joins its work. The Sub flag is passed too, so that both sides
    // treat a SUB byte alike.
    ASSERT_EQ(Show(places), Show(engine::PlacesReference(in, census::OptionFlags.Sub,
                                                         SettingsOf(census::OptionFlags))))
        << "round " << round << ", " << Parallel.Workers << " workers";
  }
}

// The where member as the reference has it.
json WhereOf(const std::string& bytes, const engine::PlaceSettings& settings) {
  std::span<const uint8_t> in(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  // Sub is fixed at false, so this serves only runs of the program without that option.
  engine::FilePlaces f = engine::PlacesReference(in, false, settings);
  json where = {{"places", settings.Limit},
                {"max_line", settings.MaxLine < 0 ? json(nullptr) : json(settings.MaxLine)}};
  for (size_t k = 0; k < engine::PlaceKindCount; ++k) {
    auto kind = static_cast<engine::PlaceKind>(k);
    std::string name(engine::PlaceKindNames[k]);
    // A kind that was not asked for is null, which keeps it apart from a kind that was looked for
    // and found with count 0.
    if ((kind == engine::PlaceKind::Utf8 && !settings.Utf8) ||
        (kind == engine::PlaceKind::LongLine && settings.MaxLine < 0)) {
      where[name] = nullptr;
      continue;
    }
    json list = json::array();
    for (const engine::Place& p : f[k].Places) {
      // A negative character column means there is none and becomes null, as a negative line limit
      // does above.
      json place = {{"offset", p.Offset},
                    {"line", p.Line},
                    {"column", p.Column},
                    {"character_column", p.CharColumn < 0 ? json(nullptr) : json(p.CharColumn)},
                    {"length", p.Length}};
      if (kind == engine::PlaceKind::LongLine) place["characters"] = p.Characters;
      list.push_back(place);
    }
    where[name] = {{"count", f[k].Count}, {"places", list}};
  }
  return where;
}

// The thread count goes in through the environment, so the arguments stay the same whatever the
// number of workers.
RunResult RunWith(std::vector<std::string> args, const std::string& threads, const std::string& stdin = "") {
  RunSpec spec;
  spec.Args = std::move(args);
  spec.Environment = {"QUILVEN_THREADS=" + threads};
  spec.Stdin = stdin;
  return RunProgram(spec);
}

// Large enough for the program's own workers (past 4 MiB after the first
// block), with a line that runs across many ranges.
TEST(PlacesProgram, TheFileOnOneTwoAndSixteenWorkersAndThroughAPipe) {
  std::mt19937 random(5);
  std::string bytes = RandomText(random, (size_t{5} << 20) + 12345);
  // Overwrites 750000 bytes from offset 3145728 with as many "x", so the size stays 5255225. The
  // run holds no LF and therefore lies within one line.
  bytes.replace(size_t{3} << 20, 3000000 / 4, std::string(3000000 / 4, 'x'));
  censustest::ScratchDir dir;
  std::string path = dir.File("big");
  censustest::WriteFileBytes(path, bytes);
  // The limit 3, line length 100 and UTF-8 choice must match the --places, --max-line and /U
  // switches of the runs below.
  json want = WhereOf(bytes, {3, 100, true});
  for (const char* threads : {"1", "2", "16"}) {
    RunResult o = RunWith({path, "/W", "/U", "--json", "--places=3", "--max-line=100"}, threads);
    ASSERT_EQ(o.ExitCode, 0) << o.Err;
    EXPECT_EQ(json::parse(o.Out)["where"], want) << threads << " workers";
  }
  // No name is given, so the program reads standard input, where the size cannot be known
  // beforehand; the places must still equal those of the file.
  RunResult piped = RunWith({"/W", "/U", "--json", "--places=3", "--max-line=100"}, "16", bytes);
  ASSERT_EQ(piped.ExitCode, 0) << piped.Err;
  EXPECT_EQ(json::parse(piped.Out)["where"], want) << "through a pipe";
}

TEST(PlacesProgram, EachJsonLinesDocumentHasItsOwn) {
  censustest::ScratchDir dir;
  std::string a = dir.File("a"), b = dir.File("b\x1b");
  censustest::WriteFileBytes(a, "x \n");
  censustest::WriteFileBytes(b, "\ty\r\n");
  // The list separates names by NUL, so the ESC in the second name needs no quoting.
  censustest::WriteFileBytes(dir.File("list"), a + '\0' + b + '\0');
  RunResult o = RunWith({"--files0-from=" + dir.File("list"), "--json", "/W"}, "2");
  ASSERT_EQ(o.ExitCode, 0) << o.Err;
  // The first LF ends the first document. The rest must parse as exactly one more, since the JSON
  // parser refuses further text after a value. Each document is compared with its own file's
  // places, so offsets and lines must start afresh.
  size_t end = o.Out.find('\n');
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(json::parse(o.Out.substr(0, end))["where"], WhereOf("x \n", {}));
  EXPECT_EQ(json::parse(o.Out.substr(end + 1))["where"], WhereOf("\ty\r\n", {}));
}

// The section after the verdict: each kind found with its count, each place
// as NAME:LINE:COLUMN, the character column where it differs.
TEST(PlacesProgram, TheReportsSection) {
  censustest::ScratchDir dir;
  std::string path = dir.File("t.txt");
  // The length 11 is given because the text contains a NUL. The lines are "ab " at offset 0, four
  // bytes forming three characters at offset 4, and a tab with "z" at offset 9.
  censustest::WriteFileBytes(path, std::string("ab \n\xc3\xa9\0x\n\tz", 11));
  RunResult o = RunWith({path, "/D:OFF", "/U", "/W", "--max-line=2"}, "1");
  // Only the limit differs from the first run: both count two long lines, of 3 and 4 bytes, but
  // this one lists both. The third line has 2 bytes and is not over the limit.
  RunResult two = RunWith({path, "/D:OFF", "/U", "/W", "--max-line=2", "--places=2"}, "1");
  EXPECT_NE(two.Out.find(" long-line (over 2): 2\r\n"
                         "  " + path + ":1:1: offset 0, 3 bytes\r\n"
                         "  " + path + ":2:1: offset 4, 4 bytes, 3 characters\r\n"),
            std::string::npos)
      << two.Out;
  ASSERT_EQ(o.ExitCode, 0) << o.Err;
  std::string section = o.Out.substr(o.Out.find(" UTF-8: "));
  EXPECT_EQ(section,
            " UTF-8: valid; code points: 10, beyond ASCII: 1\r\n"
            "\r\n"
            " Where: FILE:LINE:COLUMN, from 1 (a line ends at LF), offset from 0\r\n"
            " nul: 1\r\n"
            "  " + path + ":2:3: offset 6, character 2\r\n"
            " high: 2\r\n"
            "  " + path + ":2:1: offset 4\r\n"
            " lone-lf: 2\r\n"
            "  " + path + ":1:4: offset 3\r\n"
            " trailing-blank: 1\r\n"
            "  " + path + ":1:3: offset 2\r\n"
            " tab-indent: 1\r\n"
            "  " + path + ":3:1: offset 9\r\n"
            " longest-line: 1\r\n"
            "  " + path + ":2:1: offset 4, 4 bytes\r\n"
            " long-line (over 2): 2\r\n"
            "  " + path + ":1:1: offset 0, 3 bytes\r\n"
            " no-final-newline: 1\r\n"
            "  " + path + ":3:3: offset 11\r\n");
  RunResult plain = RunWith({"/D:OFF", "/W"}, "1", "plain\n");
  EXPECT_NE(plain.Out.find(" Where: FILE:LINE:COLUMN"), std::string::npos);
  EXPECT_NE(plain.Out.find("  (standard input):1:6: offset 5\r\n"), std::string::npos) << plain.Out;
  // Empty input has no last line to lack a newline, so none of the kinds is reported.
  RunResult empty = RunWith({"/D:OFF", "/W"}, "1", "");
  EXPECT_NE(empty.Out.find("\r\n\r\n Where: none of the kinds found\r\n"), std::string::npos)
      << empty.Out;
}

// At a terminal a name is written in its visible form, as the header's is;
// elsewhere as its bytes.
bool atTerminal = false;
// The function takes no arguments because it is handed to CaptureReportOutput, so the terminal
// state reaches it through atTerminal, which must be set beforehand.
void WriteOnePlace() {
  engine::FilePlaces places;
  places[static_cast<size_t>(engine::PlaceKind::Nul)] = {1, {{0, 1, 1, 1, 1, 0}}};
  census::ReportOutput.AtTerminal = atTerminal;
  output::WritePlaces(census::ReportOutput, places, {}, "a\x1b[2Jb");
}

TEST(PlacesReport, ANameIsOutsideText) {
  for (bool terminal : {false, true}) {
    atTerminal = terminal;
    std::string out = censustest::CaptureReportOutput(WriteOnePlace);
    // The name carries an ESC sequence that would clear a terminal's screen. At a terminal the ESC
    // appears as the four characters \x1B; elsewhere the byte itself is written.
    EXPECT_NE(out.find(terminal ? "\r\n  a\\x1B[2Jb:1:1: offset 0\r\n" : "\r\n  a\x1b[2Jb:1:1: offset 0\r\n"),
              std::string::npos)
        << out;
  }
}

TEST(PlacesProgram, SwitchesWithoutTheOptionOrOutOfRangeAreRefused) {
  struct Refused {
    std::vector<std::string> Args;
    // The whole of standard error, prefix and CR LF included. --places= is accepted with --check,
    // while --max-line= is refused there, and the internal "off" value -1 cannot be given from
    // outside.
    const char* Message;
  } cases[] = {
      {{"--places=3"}, "Parameters: --places= goes with --check or /WHERE\r\n"},
      {{"--max-line=80"}, "Parameters: --max-line= goes with /WHERE\r\n"},
      {{"/W", "--places=0"}, "Parameters: --places= must be a number from 1 to 1000000: 0\r\n"},
      {{"/W", "--places=1000001"},
       "Parameters: --places= must be a number from 1 to 1000000: 1000001\r\n"},
      {{"/W", "--places=x"}, "Parameters: --places= must be a number from 1 to 1000000: x\r\n"},
      {{"/W", "--max-line=-1"},
       "Parameters: --max-line= must be a number from 1 to 1000000000: -1\r\n"},
      {{"--check", "--max-line=80"}, "Parameters: --max-line= goes with /WHERE\r\n"},
  };
  for (const Refused& c : cases) {
    RunResult o = RunWith(c.Args, "1", "x");
    EXPECT_EQ(o.ExitCode, 2) << c.Message;
    EXPECT_EQ(o.Err, c.Message);
    // The switches are refused before any report text is written, even though there is input to
    // read.
    EXPECT_EQ(o.Out, "");
  }
  // Both upper bounds belong to the accepted range.
  RunResult most = RunWith({"/W", "--places=1000000", "--max-line=1000000000"}, "1", "x");
  EXPECT_EQ(most.ExitCode, 0) << most.Err;
}

}  // namespace
