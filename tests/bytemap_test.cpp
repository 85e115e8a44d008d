// The byte map's parts: the compact count, the colour decision, and the
// map's lines as they stand in 80 columns and 24 rows.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

#include "output/bytemap.h"
#include "census/census.h"
#include "output/colour.h"

namespace {

TEST(CompactCount, RoundsDownWithinFourCharacters) {
  // The rows sit on both sides of each change of form. Digits are cut, never rounded: 1999 gives
  // "1.9k", and 999999 gives "999k", where rounding up would need the five characters of "1000k".
  // A decimal appears only below ten units, since "12.3k" would be too long as well. Zero and
  // negative counts give an empty string.
  const std::vector<std::pair<int64_t, std::string>> table{
      {0, ""},
      {-5, ""},
      {1, "1"},
      {9, "9"},
      {999, "999"},
      {1000, "1.0k"},
      {1099, "1.0k"},
      {1100, "1.1k"},
      {1999, "1.9k"},
      {9999, "9.9k"},
      {10000, "10k"},
      {12345, "12k"},
      {99999, "99k"},
      {999999, "999k"},
      {1000000, "1.0M"},
      {1099999, "1.0M"},
      {1200000, "1.2M"},
      {999999999, "999M"},
      {1000000000, "1.0G"},
      {int64_t{999999999999}, "999G"},
      {int64_t{1000000000000}, "1.0T"},
      {int64_t{1000000000000000}, "1.0P"},
      {int64_t{999999999999999999}, "999P"},
      {int64_t{1000000000000000000}, "1.0E"},
      {std::numeric_limits<int64_t>::max(), "9.2E"},
  };
  for (const auto& [count, form] : table) {
    EXPECT_EQ(output::CompactCount(count), form) << count;
    EXPECT_LE(output::CompactCount(count).size(), 4u) << count;
  }
}

TEST(MapColour, OnlyWithATermAndWithoutNoColor) {
  struct Case {
    std::vector<const char*> Environment;
    bool Colour;
  };
  // Names must match whole, so NO_COLOR_X and TERMINFO count for nothing. NO_COLOR forbids colour
  // even when empty and wherever it stands in the list, while an empty TERM is as good as none.
  const std::vector<Case> cases{
      {{"TERM=xterm"}, true},
      {{"PATH=/bin", "TERM=linux"}, true},
      {{}, false},
      {{"TERM="}, false},
      {{"TERM=dumb"}, false},
      {{"TERM=xterm", "NO_COLOR="}, false},
      {{"NO_COLOR=1", "TERM=xterm"}, false},
      {{"TERM=xterm", "NO_COLOR_X=1", "NO_COLORS=1"}, true},
      {{"TERMINFO=/x", "TERM_PROGRAM=y"}, false},
  };
  for (const Case& c : cases) {
    std::vector<char*> environment;
    for (const char* e : c.Environment) environment.push_back(const_cast<char*>(e));
    // The environ array has no length; a null pointer marks its end.
    environment.push_back(nullptr);
    std::string shown;
    for (const char* e : c.Environment) shown += std::string(e) + " ";
    char** saved = environ;
    environ = environment.data();
    bool colour = output::EnvironmentAllowsColour();
    // Put back before the check and before the vector goes out of scope, or environ would point
    // into freed memory.
    environ = saved;
    EXPECT_EQ(colour, c.Colour) << shown;
  }
}

// The characters of a line as a terminal counts them: one for each UTF-8
// character, none for an escape sequence.
size_t ScreenWidth(const std::string& line) {
  size_t width = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    // The skip stops on the closing 'm' and the loop's own step passes it. Only sequences that end
    // in 'm' are measured rightly.
    if (line[i] == '\x1b') {
      while (i < line.size() && line[i] != 'm') ++i;
      continue;
    }
    // UTF-8 continuation bytes have the form 10xxxxxx and add no column: the two bytes C3 A9 count
    // as one.
    if ((static_cast<uint8_t>(line[i]) & 0xC0) != 0x80) ++width;
  }
  return width;
}

std::vector<std::string> LinesOf(const std::string& text, const std::string& end) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t at; (at = text.find(end, start)) != std::string::npos; start = at + end.size())
    lines.push_back(text.substr(start, at - start));
  // Text after the last line end is not in the result, so without this check its width would go
  // untested.
  EXPECT_EQ(start, text.size()) << "the last line is not ended";
  return lines;
}

engine::CensusCounterSet EveryCountLarge() {
  engine::CensusCounterSet counters;
  // Over the 256 byte values this makes 10^15 bytes in total.
  for (auto& count : counters.CharCount) count = int64_t{3906250000000};
  counters.MinLineLength = 0;
  counters.MaxLineLength = int64_t{999999999999999};
  counters.CrLfCount = int64_t{3906250000000};
  counters.Utf8.Kind = engine::Utf8Kind::Invalid;
  counters.Utf8.FirstFault = 128;
  counters.Utf8.Faults = 1000000;
  return counters;
}

// With the header's path line and the verdict, every line of every form
// fits the 80 columns, and all of them leave the 25th row for the prompt;
// the figures of a petabyte still fit.
TEST(MapLines, FitEightyColumnsAndTwentyFourRows) {
  output::OptionFlagSet flags;
  flags.Utf8 = true;
  for (bool colour : {false, true}) {
    output::MapStyle style{colour, colour ? "\r\n" : "\n"};
    std::string body = output::ByteMapBody(EveryCountLarge(), flags, style);
    std::vector<std::string> lines = LinesOf(body, std::string(style.LineEnd));
    // The one added is the header's path line, which the body does not hold.
    EXPECT_LE(lines.size() + 1, 24u) << colour;
    for (const std::string& line : lines) EXPECT_LE(ScreenWidth(line), 80u) << line;
    EXPECT_EQ(body.find('\x1b') != std::string::npos, colour);
    // Lines end in a bare LF here, so a CR anywhere would be a stray one.
    if (!colour) {
      EXPECT_EQ(body.find('\r'), std::string::npos);
    }
  }
}

TEST(MapLines, C1GivesTheHighControlsThePicturesOfTheLowOnes) {
  engine::CensusCounterSet counters;
  output::OptionFlagSet flags;
  output::MapStyle plain;
  std::vector<std::string> without = LinesOf(output::ByteMapBody(counters, flags, plain), "\n");
  flags.C1 = true;
  std::vector<std::string> with = LinesOf(output::ByteMapBody(counters, flags, plain), "\n");
  // The figures line, the column labels, then rows 0_ to F_.
  EXPECT_EQ(with[2 + 8], with[2 + 0]);
  EXPECT_EQ(with[2 + 9], with[2 + 1]);
  EXPECT_NE(without[2 + 8], without[2 + 0]);
  // Row A_ lies just past the C1 range, 80 to 9F, and must not change with the flag.
  EXPECT_EQ(with[2 + 10], without[2 + 10]);
}

}  // namespace
