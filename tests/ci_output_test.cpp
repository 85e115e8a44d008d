// The CI forms of the check's faults: GitHub workflow commands that the
// runner reads back to the very names and messages, and SARIF logs that
// the SARIF 2.1.0 schema accepts, with columns in characters, relative
// URIs and fingerprints that survive edits of other lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "output/github.h"
#include "output/sarif.h"
#include "tests/scratch_dir.h"

namespace {

using output::CharCount;
using output::CharColumn;
using testing_support::ScratchDir;

// The runner's reading of a command, as its documentation gives it: the
// properties split at ',' and '=', then each value and the message with the
// escapes undone.
struct ReadCommand {
  std::string Name;
  std::map<std::string, std::string> Properties;
  std::string Message;
};

std::string Unescape(std::string s) {
  const std::pair<const char*, char> escapes[] = {
      {"%0D", '\r'}, {"%0A", '\n'}, {"%3A", ':'}, {"%2C", ','}, {"%25", '%'}};
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    bool done = false;
    for (auto [code, c] : escapes) {
      if (s.compare(i, 3, code) == 0) {
        out += c;
        i += 2;
        done = true;
        break;
      }
    }
    if (!done) out += s[i];
  }
  return out;
}

ReadCommand Read(const std::string& line) {
  EXPECT_EQ(line.substr(0, 2), "::");
  EXPECT_EQ(line.back(), '\n');
  EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line a command";
  ReadCommand c;
  size_t space = line.find(' ', 2);
  size_t end = line.find("::", 2);
  c.Name = line.substr(2, space - 2);
  std::string properties = line.substr(space + 1, end - space - 1);
  for (size_t at = 0; at <= properties.size();) {
    size_t comma = properties.find(',', at);
    if (comma == std::string::npos) comma = properties.size();
    std::string pair = properties.substr(at, comma - at);
    size_t eq = pair.find('=');
    c.Properties[pair.substr(0, eq)] = Unescape(pair.substr(eq + 1));
    at = comma + 1;
  }
  c.Message = Unescape(line.substr(end + 2, line.size() - end - 3));
  return c;
}

TEST(GithubCommand, TheRunnerReadsBackEveryNameAndMessage) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"src/plain.c", "CR LF line end; the rule is LF"},
      {"a,b.txt", "comma"},
      {"c:d.txt", "colon: in the message, too, stays"},
      {"100%.txt", "50% done"},
      {"new\nline.txt", "message\nover\r\nlines"},
      {"x::error file=y,line=1::z", "a name that looks like a command"},
      {"%0A literal.txt", "%2C literal"},
  };
  for (const auto& [file, message] : cases) {
    std::string text;
    output::AppendGithubCommand(text, {file, 12, 7, "trailing-blank", message});
    ReadCommand c = Read(text);
    EXPECT_EQ(c.Name, "error");
    EXPECT_EQ(c.Properties["file"], file) << text;
    EXPECT_EQ(c.Properties["line"], "12");
    EXPECT_EQ(c.Properties["col"], "7");
    EXPECT_EQ(c.Properties["title"], "trailing-blank");
    EXPECT_EQ(c.Properties.size(), 4u) << text;
    EXPECT_EQ(c.Message, message) << text;
  }
}

TEST(GithubCommand, EscapesAsTheDocumentationSays) {
  std::string text;
  output::AppendGithubCommand(text, {"a,b:c%d\ne\rf", 3, 1, "crlf", "x%y\nz,w:v\r"});
  EXPECT_EQ(text, "::error file=a%2Cb%3Ac%25d%0Ae%0Df,line=3,col=1,title=crlf::x%25y%0Az,w:v%0D\n");
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
}

TEST(SarifColumn, CountsCharactersNotBytesNorTabStops) {
  struct Case {
    std::string before;
    CharCount count;
    int64_t column;
  } cases[] = {
      {"", CharCount::Utf8, 1},
      {"abc", CharCount::Utf8, 4},
      {"\t\tx", CharCount::Utf8, 4},                    // a tab is one, not eight
      {"caf\xC3\xA9 ", CharCount::Utf8, 6},              // é is one character of two bytes
      {"\xF0\x9F\x98\x80", CharCount::Utf8, 2},          // one code point, beyond the BMP
      {"\xE6\x97\xA5\xE6\x9C\xAC", CharCount::Utf8, 3},  // two wide characters count one each
      {"a\xFF\xFE" "b", CharCount::Utf8, 5},             // each stray byte shows as one U+FFFD
      {"\xE2\x82", CharCount::Utf8, 2},                  // a cut sequence is one U+FFFD
      {"caf\xC3\xA9", CharCount::Byte, 6},               // Latin-1: a byte a character
      {std::string("a\0\x3D\xD8\x00\xDE", 6), CharCount::Utf16Le, 3},  // a, then a pair
      {std::string("\0a\xD8\x3D\xDE\x00", 6), CharCount::Utf16Be, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CharColumn(c.before, c.count), c.column) << c.before;
    // Fed in two pieces, cut anywhere, and a byte at a time: the same.
    for (size_t cut = 0; cut <= c.before.size(); ++cut) {
      output::CharCounter two;
      two.Count = c.count;
      two.Add(std::string_view(c.before).substr(0, cut));
      two.Add(std::string_view(c.before).substr(cut));
      EXPECT_EQ(two.Column(), c.column) << c.before << " cut at " << cut;
    }
    output::CharCounter bytes;
    bytes.Count = c.count;
    for (char b : c.before) bytes.Add(std::string_view(&b, 1));
    EXPECT_EQ(bytes.Column(), c.column) << c.before;
  }
}

std::string Results(const std::string& path, const std::vector<output::SarifFault>& faults) {
  std::string text;
  bool first = true;
  output::AppendSarifResults(text, {path, "SRCROOT"}, faults, first);
  return text;
}

uint64_t LineHash(std::string_view rule, std::string_view path, std::string_view line) {
  output::FaultLineHash h(rule, path);
  h.Add(line);
  return h.State;
}

std::vector<std::string> Fingerprints(const std::string& results) {
  auto log = nlohmann::json::parse("[" + results + "]");
  std::vector<std::string> out;
  for (const auto& r : log) out.push_back(r["partialFingerprints"]["faultLineHash/v1"]);
  return out;
}

TEST(SarifFingerprint, StaysWhenOtherLinesChangeAndTellsLikeLinesApart) {
  const std::string path = "src/a.c";
  auto fault = [&](std::string_view rule, int64_t line, std::string_view bytes) {
    return output::SarifFault{rule, "white space at the end", line, 5, 1, LineHash(rule, path, bytes)};
  };
  // The same file before and after lines were added above the faults: the
  // faults' lines moved, their bytes did not.
  auto before = Fingerprints(Results(path, {fault("trailing-blank", 3, "int x; "),
                                            fault("trailing-blank", 8, "int x; "),
                                            fault("crlf", 9, "return 0;")}));
  auto after = Fingerprints(Results(path, {fault("trailing-blank", 13, "int x; "),
                                           fault("trailing-blank", 20, "int x; "),
                                           fault("crlf", 31, "return 0;")}));
  EXPECT_EQ(before, after);
  // Two faults on lines of the same bytes differ by their occurrence.
  ASSERT_EQ(before.size(), 3u);
  EXPECT_NE(before[0], before[1]);
  EXPECT_EQ(before[0].substr(0, 17), before[1].substr(0, 17));
  EXPECT_EQ(before[0].substr(17), "1");
  EXPECT_EQ(before[1].substr(17), "2");
  // The rule, the path and the line's bytes each make another identity.
  EXPECT_NE(LineHash("crlf", path, "x"), LineHash("lone-cr", path, "x"));
  EXPECT_NE(LineHash("crlf", path, "x"), LineHash("crlf", "src/b.c", "x"));
  EXPECT_NE(LineHash("crlf", path, "x"), LineHash("crlf", path, "y"));
  // Where the rule's name ends and the path begins is part of it.
  EXPECT_NE(LineHash("ab", "c", ""), LineHash("a", "bc", ""));
  // Fed in pieces, as a long line is, the same as whole.
  output::FaultLineHash pieces("crlf", path);
  pieces.Add("int ");
  pieces.Add("x;");
  EXPECT_EQ(pieces.State, LineHash("crlf", path, "int x;"));
  // And the same in every run and build: a fixed function, not std::hash.
  EXPECT_EQ(LineHash("crlf", path, "abc"), 0xb0102a83c7edec0bu);
}

TEST(SarifUri, PercentEncodesEverythingButUnreservedCharactersAndSlashes) {
  struct Case {
    std::string path, uri;
  } cases[] = {
      {"src/main.c", "src/main.c"},
      {"a b/c:d.txt", "a%20b/c%3Ad.txt"},
      {"100%#?.txt", "100%25%23%3F.txt"},
      {"caf\xC3\xA9", "caf%C3%A9"},
      {"latin\xE9", "latin%E9"},
      {"new\nline", "new%0Aline"},
  };
  for (const Case& c : cases) {
    std::string text;
    output::AppendUriPath(text, c.path);
    EXPECT_EQ(text, c.uri);
  }
}

// A log over awkward names, rules, a skipped name and a failure.
std::string AwkwardLog() {
  std::string text;
  output::AppendSarifStart(text);
  bool first = true;
  const std::string names[] = {"plain.txt", "dir with space/a:b,c.txt", "100%.txt",
                               "caf\xC3\xA9/\xE6\x97\xA5.md", "latin\xE9.txt", "new\nline",
                               "q?#[x].txt"};
  for (const std::string& name : names) {
    std::vector<output::SarifFault> faults = {
        {"crlf", "CR LF line end; the rule is LF", 1, 4, 10, LineHash("crlf", name, "abc")},
        {"trailing-blank", "white space \"quoted\"\tat the end", 2, 9, 1,
         LineHash("trailing-blank", name, "x ")},
    };
    output::AppendSarifResults(text, {name, "SRCROOT"}, faults, first);
  }
  const output::SarifRule rules[] = {{"crlf", "CR LF line end where the rule wants another style"},
                                     {"trailing-blank", "white space at the end of a line"}};
  const output::SarifNotice notices[] = {
      {{"image.png", "SRCROOT"}, "binary, skipped", false},
      {{"gone/\xFF.txt", "SRCROOT"}, "could not be read: permission denied", true},
  };
  output::AppendSarifEnd(text, "1.2", rules, notices);
  return text;
}

int Validate(const ScratchDir& scratch, const std::vector<std::string>& logs) {
  std::string command = std::string("python3 ") + QUILVEN_SARIF_VALIDATE + " " + QUILVEN_SARIF_SCHEMA;
  for (size_t i = 0; i < logs.size(); ++i) {
    std::string path = scratch.File("log" + std::to_string(i) + ".sarif");
    std::ofstream(path, std::ios::binary) << logs[i];
    command += " '" + path + "'";
  }
  int status = std::system((command + " >&2").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SarifLog, TheSchemaAcceptsItAndItNamesNoAbsolutePath) {
  ScratchDir scratch;
  std::string log = AwkwardLog();
  std::string empty;
  output::AppendSarifStart(empty);
  output::AppendSarifEnd(empty, "1.2", {}, {});
  ASSERT_EQ(Validate(scratch, {log, empty}), 0) << "python3-jsonschema (tools/install-deps.sh test)";

  auto json = nlohmann::json::parse(log);
  const auto& run = json["runs"][0];
  EXPECT_EQ(run["columnKind"], "unicodeCodePoints");
  EXPECT_EQ(run["tool"]["driver"]["rules"].size(), 2u);
  EXPECT_FALSE(run["tool"]["driver"]["rules"][0]["help"]["text"].get<std::string>().empty());
  EXPECT_EQ(run["invocations"][0]["executionSuccessful"], false);
  EXPECT_EQ(run["results"].size(), 14u);
  const auto& first = run["results"][2]["locations"][0]["physicalLocation"];
  EXPECT_EQ(first["artifactLocation"]["uri"], "dir%20with%20space/a%3Ab%2Cc.txt");
  EXPECT_EQ(first["artifactLocation"]["uriBaseId"], "SRCROOT");
  EXPECT_EQ(first["region"]["startLine"], 1);
  EXPECT_EQ(first["region"]["startColumn"], 4);
  EXPECT_EQ(run["results"][2]["properties"]["count"], 10);
  EXPECT_EQ(log.find(scratch.Path), std::string::npos);
}

TEST(SarifLog, TheValidatorRefusesAnAbsoluteUriAndABrokenLog) {
  ScratchDir scratch;
  std::string log = AwkwardLog();
  std::string absolute = log;
  std::string from = "\"uri\":\"plain.txt\"";
  absolute.replace(absolute.find(from), from.size(), "\"uri\":\"" + scratch.Path + "/plain.txt\"");
  std::string scheme = log;
  scheme.replace(scheme.find(from), from.size(), "\"uri\":\"file:///etc/passwd\"");
  std::string noLevel = log;
  std::string level = "\"level\":\"error\"";
  noLevel.replace(noLevel.find(level), level.size(), "\"level\":\"fatal\"");
  for (const std::string& bad : {absolute, scheme, noLevel}) EXPECT_NE(Validate(scratch, {bad}), 0);
}

}  // namespace
