// The JSON document of the census, read back with a real JSON parser: its
// strings for any bytes, and its counts exact at any size.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "census/census.h"
#include "output/json.h"

namespace {

// Gives the appending writer an empty string, so the result is the error document alone and can be
// compared whole.
std::string ErrorDocument(const output::JsonInput& input, int code, std::string_view reason,
                          output::JsonLayout layout) {
  std::string text;
  output::AppendJsonErrorDocument(text, input, code, reason, layout);
  return text;
}

using nlohmann::json;

// U+FFFD in UTF-8. The expected texts hold one for each invalid byte, not one for each broken
// sequence: the cut sequence E2 82 reads back as two.
const std::string Fffd = "\xEF\xBF\xBD";

// Text must equal Bytes exactly when Bytes is well-formed UTF-8, because the test also takes that
// comparison as the expected answer of IsWellFormedUtf8.
struct StringCase {
  const char* What;
  std::string Bytes;
  std::string Text;  // what the parser reads back
};

// The edges of the table of well-formed UTF-8 sequences, the escapes, and
// text that must pass unchanged.
const StringCase StringCases[] = {
    {"ASCII", "plain.txt", "plain.txt"},
    {"quote and backslash", "a\"b\\c", "a\"b\\c"},
    {"quotes in ASCII alone", "say \"hi\".txt", "say \"hi\".txt"},
    {"backslash in ASCII alone", "C:\\dir", "C:\\dir"},
    {"control bytes", std::string("\x01\b\t\n\f\r\x1b\x1f\x7f", 9) + std::string(1, '\0'),
     std::string("\x01\b\t\n\f\r\x1b\x1f\x7f", 9) + std::string(1, '\0')},
    {"two, three, four bytes", "\xC3\xA6\xE2\x82\xAC\xF0\x9F\x98\x80",
     "\xC3\xA6\xE2\x82\xAC\xF0\x9F\x98\x80"},
    {"U+FFFD itself", Fffd, Fffd},
    {"last before the surrogates", "\xED\x9F\xBF", "\xED\x9F\xBF"},
    {"U+10FFFF", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
    {"overlong C0, C1", "\xC0\x80\xC1\xBF", Fffd + Fffd + Fffd + Fffd},
    {"overlong E0 80", "\xE0\x80\x80", Fffd + Fffd + Fffd},
    {"surrogate ED A0", "\xED\xA0\x80", Fffd + Fffd + Fffd},
    {"overlong F0 80", "\xF0\x80\x80\x80", Fffd + Fffd + Fffd + Fffd},
    {"above U+10FFFF", "\xF4\x90\x80\x80", Fffd + Fffd + Fffd + Fffd},
    {"F5 and FF", "\xF5\xFF", Fffd + Fffd},
    {"lone continuation", "a\x80z", "a" + Fffd + "z"},
    {"cut at the end", "x\xE2\x82", "x" + Fffd + Fffd},
    {"cut before ASCII", "\xF0\x9F\x98" "A", Fffd + Fffd + Fffd + "A"},
    {"third byte not a continuation", "\xE2\x82" "A\xF0\x9F" "B\x80", Fffd + Fffd + "A" + Fffd + Fffd + "B" + Fffd},
    {"code page 865 letters", "\x91\x9B\x86", Fffd + Fffd + Fffd},
    {"lead byte third", "\xE2\x82\xC3\xA6", Fffd + Fffd + "\xC3\xA6"},
    {"lead byte fourth", "\xF0\x9F\x98\xC3\xA6", Fffd + Fffd + Fffd + "\xC3\xA6"},
};

// Whether the text holds a control character as such, which could act on a
// terminal: below 32, 127, or U+0080 to U+009F in UTF-8.
bool HoldsRawControl(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    auto b = static_cast<uint8_t>(text[i]);
    if (b < 0x20 || b == 0x7F) return true;
    // U+0080 to U+009F are encoded as C2 80 to C2 9F. The upper bound is enough, since in
    // well-formed UTF-8 the byte after C2 is at least 80; C2 A0 is no control character and
    // passes.
    if (b == 0xC2 && i + 1 < text.size() && static_cast<uint8_t>(text[i + 1]) <= 0x9F) return true;
  }
  return false;
}

TEST(JsonString, ReadsBackAsTheTextWithInvalidBytesReplaced) {
  for (const StringCase& c : StringCases) {
    SCOPED_TRACE(c.What);
    std::string literal = output::JsonString(c.Bytes);
    json parsed = json::parse(literal);
    ASSERT_TRUE(parsed.is_string());
    EXPECT_EQ(parsed.get<std::string>(), c.Text);
    EXPECT_EQ(output::IsWellFormedUtf8(c.Bytes), c.Bytes == c.Text);
    // The parser refuses raw bytes below 0x20 but accepts a raw 0x7F, so reading back correctly
    // does not prove that every control character was escaped.
    EXPECT_FALSE(HoldsRawControl(literal)) << literal;
  }
}

TEST(JsonString, HexGivesTheExactBytes) {
  // The length 6 is given because the bytes begin with a NUL, at which a string made from the bare
  // literal would end.
  EXPECT_EQ(output::HexOfBytes(std::string("\x00\x7F\x80\xFF/a", 6)), "007f80ff2f61");
  EXPECT_EQ(output::HexOfBytes(""), "");
}

// Every width of a count, each next to those one below and one above it, in
// both layouts.
TEST(JsonDocument, CountsOfEveryWidthReadBack) {
  engine::CensusCounterSet counters;
  std::vector<int64_t> widths;
  // Gives 0, 1, 2, then 9, 10, 11, and so on up to 10^18 + 1. These 19 powers make 57 counts,
  // which fit the 256 counters, and their sum is about 3.33 * 10^18, below 2^63.
  for (int64_t power = 1;; power *= 10) {
    for (int64_t count : {power - 1, power, power + 1}) widths.push_back(count);
    // The exit stands before the loop's own multiplication, as 10^19 would overflow int64_t.
    if (power == 1'000'000'000'000'000'000) break;  // the last power of ten below 2^63
  }
  // Each width once, the rest 0: the byte total stays within the 63 bits
  // that any file's size has.
  for (size_t v = 0; v < widths.size(); ++v) counters.CharCount[v] = widths[v];
  for (auto layout : {output::JsonLayout::Indented, output::JsonLayout::OneLine}) {
    json doc = json::parse(output::JsonDocument(counters, output::OptionFlagSet{}, {"/x", false}, layout));
    // Goes through all 256 entries, so a count written at the wrong index shows up among the zeros
    // as well.
    for (size_t v = 0; v < 256; ++v) {
      ASSERT_EQ(doc["byte_counts"][v].get<int64_t>(), counters.CharCount[v]) << v;
    }
  }
}

TEST(JsonDocument, CountsAreExactAtAnySize) {
  engine::CensusCounterSet counters;
  const int64_t big = (int64_t{1} << 62) + 1;  // a double would lose the 1
  counters.CharCount[0] = big;
  counters.CharCount[255] = 3;
  counters.CharCount[engine::LF] = 1;
  counters.MinLineLength = big - 7;
  counters.MaxLineLength = big + 1;
  counters.CrLfCount = 1;
  counters.EscFollowerCount[engine::ESC] = 40000;  // beyond 16 bits
  counters.EscFollowerCount['E'] = big;
  output::OptionFlagSet flags;
  json doc = json::parse(output::JsonDocument(counters, flags, {"/x", false}));
  EXPECT_EQ(doc["byte_counts"][0].get<int64_t>(), big);
  EXPECT_EQ(doc["byte_counts"][255].get<int64_t>(), 3);
  // The total is the sum of the three counts set above: big + 3 + 1.
  EXPECT_EQ(doc["total_bytes"].get<int64_t>(), big + 4);
  EXPECT_EQ(doc["lines"]["shortest"].get<int64_t>(), big - 7);
  EXPECT_EQ(doc["lines"]["longest"].get<int64_t>(), big + 1);
  // The ESC total is summed from the followers, 40000 + big; CharCount for ESC is left at 0 here.
  EXPECT_EQ(doc["esc"]["total"].get<int64_t>(), big + 40000);
  // Followers with a count of 0 are left out, and the rest come in byte order: 27 before 'E',
  // which is 69.
  ASSERT_EQ(doc["esc"]["followers"].size(), 2u);
  EXPECT_EQ(doc["esc"]["followers"][0], json::parse(R"({"byte": 27, "count": 40000})"));
  EXPECT_EQ(doc["esc"]["followers"][1]["count"].get<int64_t>(), big);
}

TEST(JsonDocument, TheFieldsAndTheirKinds) {
  engine::CensusCounterSet counters;  // an empty input
  output::OptionFlagSet flags;
  flags.Sub = true;
  // The path is well-formed UTF-8, so path_hex must be null. Without any line the shortest, mean
  // and longest are null too, not 0, and stopped_at_sub stays false although the sub option is on.
  std::string text = output::JsonDocument(counters, flags, {"/home/x/", true});
  ASSERT_EQ(text.back(), '\n');
  // Lines of the document end with LF alone, in either layout.
  EXPECT_EQ(text.find('\r'), std::string::npos);
  json doc = json::parse(text);
  json expected = json::parse(R"({
    "program": "QUILVEN", "version": "1.2",
    "input": {"path": "/home/x/", "path_hex": null, "standard_input": true},
    "options": {"esclist": false, "details": true, "c1": false, "sub": true, "total": false},
    "total_bytes": 0,
    "lines": {"line_feeds": 0, "shortest": null, "mean": null, "longest": null},
    "crlf_pairs": 0,
    "line_ends": "none",
    "esc": {"total": 0, "followers": []},
    "stopped_at_sub": false})");
  // The 256 zeros are added here rather than spelled out in the literal.
  expected["byte_counts"] = json(std::vector<int>(256, 0));
  // Comparing whole documents makes a missing or an additional field fail. The parsed objects do
  // not keep the order of their keys, so that order is not checked here.
  EXPECT_EQ(doc, expected);
}

// Both layouts come from one writer: the line of JSON Lines reads as the
// indented document does, and each has its own separators exactly.
TEST(JsonDocument, TheTwoLayoutsHoldTheSameDocument) {
  engine::CensusCounterSet counters;
  counters.CharCount['a'] = 17;
  counters.CharCount[engine::LF] = 2;
  counters.CharCount[engine::ESC] = 3;
  counters.MinLineLength = 1;
  counters.MaxLineLength = 12;
  counters.EscFollowerCount[27] = 1;
  counters.EscFollowerCount['['] = 2;
  counters.Utf8.Kind = engine::Utf8Kind::Invalid;
  // The largest int64_t, to see that it is written with all 19 digits.
  counters.Utf8.FirstFault = std::numeric_limits<int64_t>::max();
  counters.Utf8.Faults = 4;
  output::OptionFlagSet flags;
  // Needed for the first_fault check below; with this flag off, as in the expected document of the
  // test before, there are no UTF-8 fields.
  flags.Utf8 = true;
  // The byte FF makes the path invalid UTF-8, so path_hex must appear: 61 ff 20 62. The space also
  // ends the hex escape, which would otherwise take in the b.
  output::JsonInput input{"a\xFF b", false};
  struct Layouts {
    const char* What;
    std::string Indented, OneLine;
  };
  const Layouts cases[] = {
      {"census", output::JsonDocument(counters, flags, input),
       output::JsonDocument(counters, flags, input, output::JsonLayout::OneLine)},
      {"error", ErrorDocument(input, 2, "No such file", output::JsonLayout::Indented),
       ErrorDocument(input, 2, "No such file", output::JsonLayout::OneLine)},
  };
  for (const Layouts& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(json::parse(c.OneLine), json::parse(c.Indented));
    // The first LF is also the last byte, so the document is a single line.
    EXPECT_EQ(c.OneLine.find('\n'), c.OneLine.size() - 1);
    // This search and the next cover string values too, so the path and the reason used in this
    // test must hold neither ": " nor ", ".
    EXPECT_EQ(c.OneLine.find(": "), std::string::npos);
    EXPECT_EQ(c.OneLine.find(", "), std::string::npos);
    EXPECT_EQ(c.OneLine.rfind("}\n"), c.OneLine.size() - 2);
    EXPECT_EQ(c.Indented.rfind("\n}\n"), c.Indented.size() - 3);
    EXPECT_NE(c.Indented.find("\n  \"input\": {\n    \"path\": \"a\xEF\xBF\xBD b\",\n"
                              "    \"path_hex\": \"61ff2062\",\n    \"standard_input\": false\n  },\n"),
              std::string::npos);
  }
  const std::string& text = cases[0].Indented;
  EXPECT_NE(text.find("\n  \"esc\": {\n    \"total\": 3,\n    \"followers\": [\n"
                      "      {\"byte\": 27, \"count\": 1},\n      {\"byte\": 91, \"count\": 2}\n"
                      "    ]\n  },\n"),
            std::string::npos);
  // The counts stand 16 to a row. LF is byte 10, so its 2 is the eleventh number of the first row,
  // and the break must come after byte 15.
  std::string row = "\n    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0,\n    0, ";
  EXPECT_NE(text.find("\"byte_counts\": [" + row), std::string::npos);
  EXPECT_NE(text.find("\"first_fault\": 9223372036854775807,"), std::string::npos);
  EXPECT_NE(cases[0].OneLine.find("\"followers\":[{\"byte\":27,\"count\":1},{\"byte\":91,\"count\":2}]"),
            std::string::npos);
}

// A document added to text leaves what was there before it.
TEST(JsonDocument, AppendedAfterWhatTheTextHolds) {
  engine::CensusCounterSet counters;
  output::OptionFlagSet flags;
  std::string text = "kept\n";
  output::AppendJsonDocument(text, counters, flags, {"/x", false}, output::JsonLayout::OneLine);
  output::AppendJsonErrorDocument(text, {"/y", false}, 5, "Input/output error",
                                  output::JsonLayout::OneLine);
  // Each document brings its own final LF, so two appended in turn make two lines with nothing
  // added between them. Both must equal the documents written into an empty string.
  EXPECT_EQ(text, "kept\n" + output::JsonDocument(counters, flags, {"/x", false}, output::JsonLayout::OneLine) +
                      ErrorDocument({"/y", false}, 5, "Input/output error",
                                                output::JsonLayout::OneLine));
}

}  // namespace
