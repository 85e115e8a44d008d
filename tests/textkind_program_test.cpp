// The KIND option in the built program: the report's closing lines, the
// JSON document's kind, the column of a list of files, and the same kind
// on every number of workers and through a pipe.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "tests/census_support.h"
#include "tests/program_runner.h"

namespace {

using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::RunSpec;

// Writes small inputs whose bytes decide their kind, runs the built program on them and compares
// its output with fixed text. Each test makes its own scratch directory and writes a file there
// before the run that reads it, so the tests share only constant samples and helpers. Runs go
// through the helper below, which also fails the test when the exit code is not 0; the piped run
// alone calls RunProgram directly. Most checks set a run with the option against fixed text or
// against a run without it, so a change elsewhere in the output shows up too.
RunResult RunQuilven(std::vector<std::string> args, std::vector<std::string> environment = {},
              const std::string& stdinPath = "/dev/null", const std::string& dir = "") {
  RunSpec run;
  run.Args = std::move(args);
  run.StdinPath = stdinPath;
  run.Environment = std::move(environment);
  run.WorkingDirectory = dir;
  RunResult result = RunProgram(run);
  EXPECT_EQ(result.ExitCode, 0) << result.Err;
  return result;
}

// The report after its header line, whose minute may turn over.
std::string Body(const std::string& out) { return out.substr(out.find("\r\n") + 2); }

// Adds a zero high byte after each character, so it is right only for input below 80h. No byte
// order mark is written: the 12 characters of "Plain text\r\n" become 24 bytes, the first NUL at
// offset 1.
std::string Utf16Le(const std::string& ascii) {
  std::string out;
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

// FCh never occurs in UTF-8, so this cannot pass as UTF-8. The literal is split where a letter
// such as e or f follows an escape, as it would otherwise be read as a further hex digit.
const std::string Latin1 =
    "Gr\xFC\xDF" "e aus M\xFC" "nchen: \xC4pfel, \xD6" "fen und S\xFC\xDFigkeiten f\xFCr die "
    "Pr\xFC" "fung.\n";

TEST(KindProgram, TheOptionOnlyAddsItsClosingLines) {
  censustest::ScratchDir dir;
  struct Case {
    const char* Name;
    std::string Bytes;
    const char* Line;
  };
  // Strings holding NUL bytes need their length given, or they would end at the first one. In the
  // last case 60 letters and 4 controls make 64 bytes, and 4/64 is 6.25%, shown as 6.2%.
  const std::vector<Case> cases = {
      {"utf-16le", Utf16Le("Plain text\r\n"), " Kind: utf-16le"},
      {"utf-16be mark", std::string("\xFE\xFF\0a\0b", 6), " Kind: utf-16be, with a byte order mark"},
      {"utf-8 one letter", "caf\xC3\xA9\n", " Kind: utf-8"},
      {"ascii", "just text\n", " Kind: ascii"},
      {"binary", std::string("\x7F" "ELF\x02\x01\x01\0\0\0", 10), " Kind: binary: a NUL byte at offset 7"},
      {"controls", std::string(60, 'a') + "\x01\x02\x03\x04", " Kind: binary: 4 control bytes of 64 (6.2%)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string path = dir.File("in");
    censustest::WriteFileBytes(path, c.Bytes);
    std::string without = Body(RunQuilven({path, "/E"}).Out);
    // The whole body is compared, so the kind must come last and leave every earlier line as it
    // was.
    EXPECT_EQ(Body(RunQuilven({path, "/E", "/K"}).Out), without + c.Line + "\r\n");
    EXPECT_EQ(Body(RunQuilven({path, "/E", "/KIND:OFF"}).Out), without);
  }
  // A single-byte text: its pages ranked, the best set first.
  std::string path = dir.File("latin1");
  censustest::WriteFileBytes(path, Latin1);
  std::string out = RunQuilven({path, "/K", "/D:OFF"}).Out;
  // The expected text stops before the score's figure, which is thus free to change.
  EXPECT_NE(out.find(" Kind: single-byte text; the code pages that fit, best first:\r\n"
                     "   ISO-8859-1 = ISO-8859-2 = ISO-8859-15 = WINDOWS-1250 = WINDOWS-1252 "
                     "(the same text): western european, de, score "),
            std::string::npos)
      << out;
}

TEST(KindProgram, TheJsonDocumentCarriesTheKind) {
  censustest::ScratchDir dir;
  std::string path = dir.File("in");
  auto document = [&](const std::string& bytes, std::vector<std::string> extra) {
    censustest::WriteFileBytes(path, bytes);
    std::vector<std::string> args{"--json", path};
    args.insert(args.end(), extra.begin(), extra.end());
    return nlohmann::json::parse(RunQuilven(args).Out);
  };
  // Without the option the key is absent, not null.
  EXPECT_FALSE(document(Latin1, {}).contains("kind"));
  EXPECT_EQ(document(std::string("\xFF\xFE" "a\0", 4), {"/K"})["kind"], nlohmann::json::parse(R"({
      "name": "utf-16le", "byte_order_mark": true, "binary_reason": null, "first_nul": null,
      "control_bytes": null, "code_pages": []})"));
  // Offsets count from 0, so the NUL after "ab" is at 2. Fields that do not apply to a kind are
  // null, the byte order mark included.
  EXPECT_EQ(document(std::string("ab\0", 3), {"/K"})["kind"], nlohmann::json::parse(R"({
      "name": "binary", "byte_order_mark": null, "binary_reason": "nul", "first_nul": 2,
      "control_bytes": null, "code_pages": []})"));
  nlohmann::json kind = document(Latin1, {"/K", "/U"})["kind"];
  EXPECT_EQ(kind["name"], "single-byte");
  EXPECT_EQ(kind["code_pages"][0]["pages"],
            nlohmann::json::parse(R"(["ISO-8859-1", "ISO-8859-2", "ISO-8859-15", "WINDOWS-1250",
                                      "WINDOWS-1252"])"));
  EXPECT_EQ(kind["code_pages"][0]["language"], "de");
  double sum = 0;
  for (const auto& set : kind["code_pages"]) sum += set["score"].get<double>();
  // The scores are shares of one whole over all the sets; the tolerance leaves room for rounding.
  EXPECT_NEAR(sum, 1.0, 0.01);
}

// The kind's column, after the UTF-8 verdict's where both are asked for,
// and "-" on the total line.
TEST(KindProgram, TheListOfFilesHasAKindColumn) {
  censustest::ScratchDir dir;
  censustest::WriteFileBytes(dir.File("a"), Utf16Le("text\n"));
  censustest::WriteFileBytes(dir.File("b"), Latin1);
  censustest::WriteFileBytes(dir.File("c"), std::string("\0\1\2", 3));
  // Each name ends in a NUL, the last one too, and is relative, so the runs need the scratch
  // directory as their working directory.
  censustest::WriteFileBytes(dir.File("list"), std::string("a\0b\0c\0", 6));
  std::string plain = RunQuilven({"--files0-from=list"}, {}, "/dev/null", dir.Path).Out;
  std::string kind = RunQuilven({"--files0-from=list", "/K"}, {}, "/dev/null", dir.Path).Out;
  std::string both = RunQuilven({"--files0-from=list", "/K", "/U"}, {}, "/dev/null", dir.Path).Out;
  EXPECT_EQ(plain.find("kind"), std::string::npos);
  std::vector<std::string> lines;
  for (size_t at = 0; at < kind.size();) {
    size_t end = kind.find("\r\n", at);
    lines.push_back(kind.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_EQ(lines.size(), 5u) << kind;
  EXPECT_TRUE(lines[0].ends_with(" sub         kind name")) << lines[0];
  EXPECT_TRUE(lines[1].ends_with("     utf-16le a")) << lines[1];
  // The column is 12 wide and right-aligned after one blank; a longer set of names runs over it
  // and keeps that blank.
  EXPECT_TRUE(lines[2].ends_with(" ISO-8859-1=ISO-8859-2=ISO-8859-15=WINDOWS-1250=WINDOWS-1252 b"))
      << lines[2];
  EXPECT_TRUE(lines[3].ends_with("       binary c")) << lines[3];
  EXPECT_TRUE(lines[4].ends_with("            - total")) << lines[4];
  EXPECT_NE(both.find(" utf-8         kind name\r\n"), std::string::npos) << both;
  // The two verdicts differ for the bytes 0, 1 and 2: all lie below 80h, hence ascii, yet the NUL
  // makes the kind binary.
  EXPECT_NE(both.find("   ascii       binary c\r\n"), std::string::npos) << both;
}

// The kind of a large file on one worker, on several, and through a pipe.
TEST(KindProgram, TheSameKindOnEveryNumberOfWorkersAndThroughAPipe) {
  censustest::ScratchDir dir;
  std::string path = dir.File("big");
  std::string text;
  while (text.size() < (9u << 20)) text += Utf16Le("Eine Zeile Text, und noch eine.\n");
  text += Utf16Le("x");
  censustest::WriteFileBytes(path, text);
  // Takes everything from the kind to the end of the output, so extra text after it would fail the
  // comparison.
  auto kindLine = [](const std::string& out) {
    size_t at = out.find(" Kind: ");
    return at == std::string::npos ? std::string() : out.substr(at);
  };
  std::string one = kindLine(RunQuilven({path, "/K"}, {"QUILVEN_THREADS=1"}).Out);
  // Pinned to fixed text first, so that the comparisons below cannot pass on two empty strings.
  EXPECT_EQ(one, " Kind: utf-16le\r\n");
  for (const char* threads : {"2", "3", "16"})
    EXPECT_EQ(kindLine(RunQuilven({path, "/K"}, {std::string("QUILVEN_THREADS=") + threads}).Out), one)
        << threads;
  RunSpec pipe;
  pipe.Args = {"/K"};
  pipe.Stdin = text;
  EXPECT_EQ(kindLine(RunProgram(pipe).Out), one);
  // Cut in its last code unit, it is no UTF-16: the NUL makes it binary.
  text.pop_back();
  censustest::WriteFileBytes(path, text);
  std::string cut = kindLine(RunQuilven({path, "/K"}, {"QUILVEN_THREADS=1"}).Out);
  // Dropping one byte leaves an odd length. The first NUL is the high byte of the opening "E", and
  // with 16 workers the lowest offset must still be the one reported.
  EXPECT_EQ(cut, " Kind: binary: a NUL byte at offset 1\r\n");
  EXPECT_EQ(kindLine(RunQuilven({path, "/K"}, {"QUILVEN_THREADS=16"}).Out), cut);
}

}  // namespace
