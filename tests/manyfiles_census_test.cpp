// A run over a list of files, in the test's own process so that the range
// workers' threshold can be lowered and reads made to fail: each file's
// JSON line against the document of the built program run on that file
// alone, and its text line against the same figures, with one, two and
// many workers; the list's order; and every kind of name that cannot be
// counted in the middle of a list, the lines around it intact.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "census/driver.h"
#include "output/figures.h"
#include "output/fileline.h"
#include "census/filelist.h"
#include "census/manyfiles.h"
#include "census/parallel.h"
#include "platform/fileinfo.h"
#include "tests/census_support.h"
#include "tests/program_runner.h"
#include "tests/pty_launcher.h"
#include "tests/whole_file.h"

namespace {

using census::Parallel;
using nlohmann::json;

// What one in-process run leaves behind: the value RunFileList returned, and its output and errors
// read back whole from their files.
struct ListedRun {
  int ExitCode = 0;
  std::string Out, Err;
};

// Cuts the text at each end mark and drops the mark: "a\nb\n" gives a and b with at left on 4, the
// size. With "a\nb" the b is not returned and the check after the loop fails. Empty text gives no
// lines and passes.
std::vector<std::string> SplitLines(const std::string& text, const std::string& end) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t next; (next = text.find(end, at)) != std::string::npos; at = next + end.size())
    lines.push_back(text.substr(at, next - at));
  EXPECT_EQ(at, text.size()) << "the output ends inside a line";
  return lines;
}

// Each name is followed by a NUL, the last one too. An empty name therefore still makes an entry,
// a lone NUL, which differs from an empty list.
std::string ListOf(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += name + '\0';
  return list;
}

class ManyFiles : public testing::Test {
 protected:
  void SetUp() override {
    // The settings and the option flags are globals of the process, so what a test changes here
    // would reach the tests after it. Starting from a default ParallelSettings also makes each
    // test independent of whatever was set before.
    saved_ = Parallel;
    Parallel = census::ParallelSettings{};
    // A file of more than 64 KiB after its first block goes to the range
    // workers, in ranges of 16 KiB.
    Parallel.Threshold = 64 << 10;
    Parallel.MinRangeSize = 16 << 10;
    census::OptionFlags = {};
  }
  void TearDown() override {
    Parallel = saved_;
    // Cleared here and not at the end of the tests that set it, because a failed ASSERT leaves the
    // test body early while TearDown still runs.
    platform::ReadAtFaultHook = nullptr;
    census::OptionFlags = {};
  }

  // The list written to a file, run in this process with its output and
  // errors in files.
  ListedRun Run(const std::string& list, bool asJson) {
    // The list, the output and the errors lie in the same directory as the files a test counts, so
    // a test must not call its own files list, out or err if it goes through Run.
    censustest::WriteFileBytes(dir_.File("list"), list);
    int listFd = ::open(dir_.File("list").c_str(), O_RDONLY | O_CLOEXEC);
    // A test calls Run several times in one directory. Without O_TRUNC a shorter output would keep
    // the tail of the longer one before it.
    int outFd = ::open(dir_.File("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int errFd = ::open(dir_.File("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ListedRun run;
    run.ExitCode = census::RunFileList({.ListFd = listFd, .Json = asJson, .OutFd = outFd, .ErrFd = errFd});
    ::close(listFd);
    ::close(outFd);
    ::close(errFd);
    // Read back by name, since the descriptors were opened for writing only.
    run.Out = testing_support::ReadWholeFile(dir_.File("out"));
    run.Err = testing_support::ReadWholeFile(dir_.File("err"));
    return run;
  }

  censustest::ScratchDir dir_;

 private:
  census::ParallelSettings saved_;
};

// The files of the differential test: every kind of content the figures
// tell apart, a file for the range workers, and names of every hostile kind.
struct ListedFileCase {
  std::string Name;
  std::string Bytes;
};

// Some literals are split, as in "\x1b" "E", because a hex escape takes every hex digit that
// follows it: unsplit, the E would become part of the number.
std::vector<ListedFileCase> DifferentialFiles() {
  std::string large;
  // Every seventh line has a two-byte character, an escape sequence and CRLF, and of the rest
  // every eleventh ends in a lone CR. The text stops at the first line that brings it to 300 KiB
  // or more, well over the 64 KiB threshold set in SetUp.
  for (int k = 0; large.size() < (300 << 10); ++k)
    large += k % 7 == 0 ? "caf\xc3\xa9 \x1b[1m\r\n" : k % 11 == 0 ? "lone\r" : "plain line\n";
  return {
      {"crlf.txt", "one\r\ntwo\r\n"},
      {"empty", ""},
      {"lf.txt", "one\ntwo\nthree"},
      {"cr.txt", "one\rtwo\r"},
      {"mixed.txt", "a\r\nb\nc\r"},
      {"sub.txt", "before\x1a after\n\x1b" "E"},
      {"latin1.txt", "caf\xe9 \x7f\x01\x1f\t\n"},
      {"utf8.txt", "\xef\xbb\xbf" "caf\xc3\xa9\n"},
      {"large.txt", large},
      {"new\nline", "x\n"},
      {"esc\x1b[31mred", "y\n"},
      {"bad\xff\xfe utf8", "z\n"},
      {"-leading dash", "w\n"},
      {" blanks  ", "v\r\n"},
  };
}

// One choice of options in two forms: words for the command line of the built program, and the
// flags a run in this process reads. Both must mean the same, or the two runs are compared under
// different options.
struct FlagCase {
  std::vector<std::string> Options;  // as given to the built program
  census::OptionFlagSet Flags;
};

std::vector<FlagCase> FlagCases() {
  census::OptionFlagSet subUtf8;
  subUtf8.Sub = subUtf8.Utf8 = true;
  return {{{}, {}}, {{"/S", "/U"}, subUtf8}};
}

// The reference for a file comes from a separate process, so the globals changed in this one have
// no part in it. The path follows "--" so that it is taken as a name.
json SingleFileDocument(const std::string& path, const FlagCase& flags) {
  testing_support::RunSpec spec;
  spec.Args = {"--json"};
  spec.Args.insert(spec.Args.end(), flags.Options.begin(), flags.Options.end());
  spec.Args.push_back("--");
  spec.Args.push_back(path);
  spec.StdinPath = "/dev/null";
  testing_support::RunResult r = testing_support::RunProgram(spec);
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  return json::parse(r.Out);
}

// The range is half open: 128 to 256 sums the bytes 128 through 255.
int64_t SumOf(const json& counts, int from, int to) {
  int64_t sum = 0;
  for (int b = from; b < to; ++b) sum += counts[b].get<int64_t>();
  return sum;
}

// The fields of a file's text line that the document gives, in column
// order, the name last.
std::vector<std::string> ExpectedFields(const json& doc, const census::OptionFlagSet& flags) {
  const json& counts = doc["byte_counts"];
  // Controls are the bytes 0 to 31 and 127, less tab, LF, CR, 26 and Esc. For latin1.txt that is
  // 01, 1F, tab, LF and 7F, five bytes, less the tab and the LF: 3.
  int64_t controls = SumOf(counts, 0, 32) + counts[127].get<int64_t>();
  for (int b : {9, 10, 13, 26, 27}) controls -= counts[b].get<int64_t>();
  const json& longest = doc["lines"]["longest"];
  std::vector<std::string> fields{
      std::to_string(doc["total_bytes"].get<int64_t>()),
      std::to_string(doc["lines"]["line_feeds"].get<int64_t>()),
      doc["line_ends"].get<std::string>(),
      std::to_string(doc["crlf_pairs"].get<int64_t>()),
      longest.is_null() ? "-" : std::to_string(longest.get<int64_t>()),
      std::to_string(counts[27].get<int64_t>()),
      std::to_string(controls),
      std::to_string(SumOf(counts, 128, 256)),
      !flags.Sub ? "-" : doc["stopped_at_sub"].get<bool>() ? "yes" : "no"};
  // The verdict column exists only with Utf8, so a line has nine fields or ten. Callers take the
  // number to parse from the size of this result.
  if (flags.Utf8) {
    std::string verdict = doc["utf8"]["verdict"];
    fields.push_back(verdict == "pure_ascii" ? "ascii" : verdict == "valid" ? "valid" : "invalid");
  }
  return fields;
}

// The blank-separated fields of a line, then the rest after one blank as
// the name.
std::vector<std::string> FieldsOf(const std::string& line, size_t count, std::string& name) {
  // Reading with >> skips any run of blanks, so the padding of the columns does not matter here.
  // Only the single blank before the name is then taken, which keeps blanks that belong to the
  // name. The name is read up to a NUL, which no name holds, because it may contain a newline.
  std::istringstream in(line);
  std::vector<std::string> fields(count);
  for (std::string& f : fields) in >> f;
  in.get();
  std::getline(in, name, '\0');
  return fields;
}

TEST_F(ManyFiles, EachFileAsItsOwnRunWithOneTwoAndManyWorkers) {
  std::vector<std::string> names;
  for (const ListedFileCase& f : DifferentialFiles()) {
    censustest::WriteFileBytes(dir_.File(f.Name), f.Bytes);
    names.push_back(dir_.File(f.Name));
  }
  for (const FlagCase& flags : FlagCases()) {
    std::vector<json> expected;
    // The expected documents do not depend on the number of workers, so the built program runs
    // once per file and choice of options, not again for each worker count.
    for (const std::string& name : names) expected.push_back(SingleFileDocument(name, flags));
    for (int workers : {1, 2, 8}) {
      SCOPED_TRACE("workers " + std::to_string(workers) + (flags.Flags.Sub ? ", /S /U" : ""));
      Parallel.Workers = workers;
      census::OptionFlags = flags.Flags;

      ListedRun jsonRun = Run(ListOf(names), true);
      EXPECT_EQ(jsonRun.ExitCode, 0);
      EXPECT_EQ(jsonRun.Err, "");
      // A newline inside a name is escaped in JSON, so a bare LF can only be the end of a
      // document.
      std::vector<std::string> docs = SplitLines(jsonRun.Out, "\n");
      ASSERT_EQ(docs.size(), names.size());
      for (size_t k = 0; k < names.size(); ++k) EXPECT_EQ(json::parse(docs[k]), expected[k]) << k;

      ListedRun textRun = Run(ListOf(names), false);
      EXPECT_EQ(textRun.ExitCode, 0);
      // Text lines end in CRLF, so the name with a lone LF in it stays within its line.
      std::vector<std::string> lines = SplitLines(textRun.Out, "\r\n");
      ASSERT_EQ(lines.size(), names.size() + 2);  // the heading and the total
      for (size_t k = 0; k < names.size(); ++k) {
        std::vector<std::string> want = ExpectedFields(expected[k], flags.Flags);
        std::string name;
        EXPECT_EQ(FieldsOf(lines[k + 1], want.size(), name), want) << names[k];
        EXPECT_EQ(name, names[k]);
      }
    }
  }
}

// A large file that grows while the range workers count it is read on to
// its new end, as a single input is.
std::string growingPath;
// The hook captures nothing, so it reaches this flag and the path as globals. The flag is atomic
// because more than one worker may call the hook.
std::atomic<bool> grown{false};

TEST_F(ManyFiles, ALargeFileThatGrowsIsReadOnToItsNewEnd) {
  growingPath = dir_.File("grows");
  censustest::WriteFileBytes(growingPath, std::string(300 << 10, 'a'));
  grown = false;
  platform::ReadAtFaultHook = [](int64_t) -> long {
    // The exchange lets only the first call see false, so the tail is appended once however many
    // reads follow. Returning 0 lets the read itself go ahead.
    if (!grown.exchange(true)) std::ofstream(growingPath, std::ios::binary | std::ios::app) << "tail\n";
    return 0;
  };
  Parallel.Workers = 2;
  ListedRun run = Run(ListOf({growingPath}), true);
  std::vector<std::string> docs = SplitLines(run.Out, "\n");
  ASSERT_EQ(docs.size(), 1u) << run.Err;
  EXPECT_TRUE(grown.load());
  // The 307200 bytes written first and the five of "tail\n" make 307205.
  EXPECT_EQ(json::parse(docs[0])["total_bytes"], (300 << 10) + 5);
}

TEST_F(ManyFiles, TheTotalLineSumsTheFiles) {
  censustest::WriteFileBytes(dir_.File("a"), "ab\r\n\x1b\x01\xe6\n");
  censustest::WriteFileBytes(dir_.File("b"), "long line\n\x1a");
  census::OptionFlags.Sub = true;
  for (int workers : {1, 4}) {
    Parallel.Workers = workers;
    ListedRun run = Run(ListOf({dir_.File("a"), dir_.File("b")}), false);
    std::vector<std::string> lines = SplitLines(run.Out, "\r\n");
    ASSERT_EQ(lines.size(), 4u);
    std::string name;
    std::vector<std::string> total = FieldsOf(lines[3], 9, name);
    // The files have 8 and 11 bytes, and 3 line feeds between them. One CRLF among lone LFs makes
    // the ends mixed. The longest line is "long line" with 9, not a sum. Esc, 01 and E6 give one
    // each, and one file stopped at Sub is enough for yes.
    EXPECT_EQ(total, (std::vector<std::string>{"19", "3", "mixed", "1", "9", "1", "1", "1", "yes"}));
    EXPECT_EQ(name, "total");
    EXPECT_EQ(FieldsOf(lines[0], 9, name),
              (std::vector<std::string>{"bytes", "lf", "ends", "crlf", "longest", "esc", "controls",
                                        "high", "sub"}));
    EXPECT_EQ(name, "name");
  }
}

// The total's longest line is the longest of all and its verdict the worst,
// whichever file they come from, the first included.
TEST_F(ManyFiles, TheTotalsLongestLineAndVerdictAreTheMostOfAnyFile) {
  censustest::WriteFileBytes(dir_.File("long"), "the longest line\n");
  censustest::WriteFileBytes(dir_.File("invalid"), "\xff\n");
  censustest::WriteFileBytes(dir_.File("valid"), "\xc3\xa9\n");
  census::OptionFlags.Utf8 = true;
  struct Case {
    std::vector<std::string> Files;
    const char* Verdict;
  } cases[] = {
      {{"long", "valid", "invalid"}, "invalid"},
      {{"invalid", "long"}, "invalid"},
      {{"valid", "long"}, "valid"},
  };
  // The longest line comes from the first file in one case and from the last in the others, and
  // the worst verdict likewise changes place, so a total that kept only the first or the last
  // file's figure would fail.
  for (const Case& c : cases) {
    std::vector<std::string> names;
    for (const std::string& f : c.Files) names.push_back(dir_.File(f));
    for (int workers : {1, 4}) {
      SCOPED_TRACE(c.Files[0] + " first, workers " + std::to_string(workers));
      Parallel.Workers = workers;
      std::vector<std::string> lines = SplitLines(Run(ListOf(names), false).Out, "\r\n");
      ASSERT_EQ(lines.size(), names.size() + 2);
      std::string name;
      std::vector<std::string> total = FieldsOf(lines.back(), 10, name);
      // "the longest line" has 16 bytes without its LF. Field 9, the verdict, is there because
      // Utf8 is set.
      EXPECT_EQ(total[4], "16");
      EXPECT_EQ(total[9], c.Verdict);
    }
  }
}

// A pair is counted among the line feeds and the carriage returns too, so CRLF needs all three
// equal and above zero. With 3, 2 and 2 one LF is left without a partner: mixed.
TEST(LineEndStyle, OneWordFromThePairsAndTheLoneEnds) {
  struct Case {
    int64_t LineFeeds, CarriageReturns, Pairs;
    const char* Style;
  } cases[] = {
      {0, 0, 0, "none"}, {3, 3, 3, "CRLF"}, {2, 0, 0, "LF"},   {0, 2, 0, "CR"},
      {3, 2, 2, "mixed"}, {2, 3, 2, "mixed"}, {1, 1, 0, "mixed"}, {2, 2, 1, "mixed"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(output::LineEndStyle(c.LineFeeds, c.CarriageReturns, c.Pairs), c.Style)
        << c.LineFeeds << " " << c.CarriageReturns << " " << c.Pairs;
}

TEST_F(ManyFiles, AWideFigureWidensItsOwnFieldOnly) {
  output::FileFigures wide;
  // Sixteen digits in a column twelve wide: the line grows by four, and the fields after it keep
  // their own widths.
  wide.Bytes = 1234567890123456;
  wide.LineFeeds = 7;
  std::string line = output::FileLine(wide, {}, "n");
  EXPECT_EQ(line, "1234567890123456          7    LF          0        - "
                  "         0          0          0   - n\r\n");
}

// A name that cannot be counted, between two that can.
struct BadName {
  const char* Kind;
  std::string Name;
  // The errno, expected both as the exit code and as the number in the error.
  int Code;
  const char* Reason;
};

TEST_F(ManyFiles, ANameThatCannotBeCountedIsOneErrorAndTheRunGoesOn) {
  censustest::WriteFileBytes(dir_.File("before"), "1\n");
  censustest::WriteFileBytes(dir_.File("after"), "22\n");
  censustest::WriteFileBytes(dir_.File("failing"), std::string(200 << 10, 'x'));
  ::mkdir(dir_.File("dir").c_str(), 0700);
  censustest::WriteFileBytes(dir_.File("closed"), "secret\n");
  ::chmod(dir_.File("closed").c_str(), 0);
  std::vector<BadName> cases{
      {"missing", dir_.File("missing"), 2, "No such file or directory"},
      {"directory", dir_.File("dir"), 21, "Is a directory"},
      {"empty name", "", 2, "No such file or directory"},
      {"too long", dir_.File(std::string(5000, 'n')), 36, "File name too long"},
      {"read error", dir_.File("failing"), 5, "Input/output error"},
  };
  // Root may read a file whatever its mode, so for root this name would be counted and not fail.
  if (::geteuid() != 0) cases.push_back({"unreadable", dir_.File("closed"), 13, "Permission denied"});
  // Reads beyond 128 KiB fail: only the failing file has any.
  platform::ReadAtFaultHook = [](int64_t offset) -> long { return offset >= (128 << 10) ? -EIO : 0; };
  for (const BadName& bad : cases) {
    for (int workers : {1, 3}) {
      SCOPED_TRACE(std::string(bad.Kind) + ", workers " + std::to_string(workers));
      Parallel.Workers = workers;
      std::string list = ListOf({dir_.File("before"), bad.Name, dir_.File("after")});

      ListedRun text = Run(list, false);
      EXPECT_EQ(text.ExitCode, bad.Code);
      const std::string& shown = bad.Name;  // whole, however long
      char code[8];
      // The error line shows three digits, 002 for 2, while the exit code is the plain number.
      std::snprintf(code, sizeof code, "%03d", bad.Code);
      EXPECT_EQ(text.Err, "Not counted, error " + std::string(code) + " (" + bad.Reason + "): " +
                              shown + "\r\n");
      std::vector<std::string> lines = SplitLines(text.Out, "\r\n");
      ASSERT_EQ(lines.size(), 4u);
      EXPECT_TRUE(lines[1].ends_with(" " + dir_.File("before"))) << lines[1];
      EXPECT_TRUE(lines[2].ends_with(" " + dir_.File("after"))) << lines[2];
      // The total takes in only the counted files: 2 and 3 bytes, one LF each. The bad name has no
      // line in the output, hence four lines with the heading.
      EXPECT_TRUE(lines[3].starts_with("           5          2    LF ")) << lines[3];

      ListedRun docs = Run(list, true);
      EXPECT_EQ(docs.ExitCode, bad.Code);
      std::vector<std::string> out = SplitLines(docs.Out, "\n");
      // With JSON there is no heading and no total, and the failure does take a place in the
      // output: its document stands between those of its neighbours.
      ASSERT_EQ(out.size(), 3u);
      EXPECT_EQ(json::parse(out[0])["total_bytes"], 2);
      json error = json::parse(out[1]);
      EXPECT_EQ(error["error"], json({{"code", bad.Code}, {"text", bad.Reason}}));
      EXPECT_EQ(error.contains("total_bytes"), false);
      EXPECT_EQ(json::parse(out[2])["total_bytes"], 3);
    }
  }
}

TEST_F(ManyFiles, TheFirstFailureGivesTheExitCode) {
  ::mkdir(dir_.File("dir").c_str(), 0700);
  censustest::WriteFileBytes(dir_.File("ok"), "x");
  for (int workers : {1, 4}) {
    Parallel.Workers = workers;
    // First means first in the list, not first to finish: the directory gives 21 though a missing
    // name follows, and with the missing name in front the code is 2.
    EXPECT_EQ(Run(ListOf({dir_.File("ok"), dir_.File("dir"), dir_.File("none")}), false).ExitCode, 21);
    EXPECT_EQ(Run(ListOf({dir_.File("none"), dir_.File("dir")}), false).ExitCode, 2);
  }
}

TEST_F(ManyFiles, TheListsLastNameNeedsNoNulAndAnEmptyListIsNoFile) {
  censustest::WriteFileBytes(dir_.File("a"), "a\n");
  censustest::WriteFileBytes(dir_.File("b"), "bb\n");
  ListedRun run = Run(dir_.File("a") + '\0' + dir_.File("b"), true);
  EXPECT_EQ(run.ExitCode, 0);
  std::vector<std::string> docs = SplitLines(run.Out, "\n");
  ASSERT_EQ(docs.size(), 2u);
  EXPECT_EQ(json::parse(docs[1])["total_bytes"], 3);

  // No bytes at all is no entry, unlike a lone NUL, which is an empty name and fails with 2.
  ListedRun none = Run("", false);
  EXPECT_EQ(none.ExitCode, 0);
  EXPECT_EQ(SplitLines(none.Out, "\r\n").size(), 2u);  // the heading and the total
}

// Many more files than the window holds, a few of them large: the order is
// the list's whatever finishes first.
TEST_F(ManyFiles, TheOrderIsTheListsAcrossManyMoreFilesThanTheWindow) {
  std::vector<std::string> names;
  for (int k = 0; k < 300; ++k) {
    std::string name = dir_.File("f");
    name += std::to_string(k);
    // Six files, k of 7, 57 and so on to 257, are over the threshold and go to the range workers.
    // Adding k gives each file a size of its own, so a document in the wrong place shows in its
    // total as well as in its path.
    size_t size = static_cast<size_t>(k % 50 == 7 ? (150 << 10) + k : k);
    censustest::WriteFileBytes(name, std::string(size, 'q'));
    names.push_back(name);
  }
  Parallel.Workers = 4;
  ListedRun run = Run(ListOf(names), true);
  std::vector<std::string> docs = SplitLines(run.Out, "\n");
  ASSERT_EQ(docs.size(), names.size());
  for (size_t k = 0; k < names.size(); ++k) {
    json doc = json::parse(docs[k]);
    EXPECT_EQ(doc["input"]["path"], names[k]);
    EXPECT_EQ(doc["total_bytes"], k % 50 == 7 ? (150 << 10) + k : k) << k;
  }
}

// At a terminal a name reaches it only in its visible form, on the line and
// in the error line alike; the figures stay as they are.
TEST_F(ManyFiles, AtATerminalNamesAreShownVisible) {
  // Esc ] 0 ; up to BEL is a terminal's sequence for setting its title, and 9B is the one-byte
  // form of Esc [.
  std::string hostile = dir_.File("a\x1b]0;owned\x07\x9b");
  censustest::WriteFileBytes(hostile, "x\n");
  testing_support::Pty pty = testing_support::OpenPty(25, 80, true);
  ASSERT_GE(pty.Master, 0);
  // The second name has no file, so one run shows a name in both places: the first on a counted
  // line, the second in an error line, which also gives the exit code 2.
  censustest::WriteFileBytes(dir_.File("list"), ListOf({hostile, hostile + "\x1b[2J"}));
  int listFd = ::open(dir_.File("list").c_str(), O_RDONLY | O_CLOEXEC);
  Parallel.Workers = 2;
  // Called directly and not through Run, which sends the output to files: here both streams must
  // be the terminal.
  int code = census::RunFileList({.ListFd = listFd, .Json = false, .OutFd = pty.Slave, .ErrFd = pty.Slave});
  ::close(listFd);
  EXPECT_EQ(code, 2);
  std::string screen = testing_support::ReadArriving(pty.Master, 2000, 200);
  std::string shown = dir_.File("a\\x1B]0;owned\\x07\\x9B");
  EXPECT_NE(screen.find(" " + shown + "\r\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find("): " + shown + "\\x1B[2J\r\n"), std::string::npos) << screen;
  // The searches above find the visible forms but would not notice a raw name written elsewhere;
  // this covers the whole screen.
  EXPECT_EQ(screen.find('\x1b'), std::string::npos);
  testing_support::ClosePty(pty);
}

}  // namespace
