// The one rule of well-formed UTF-8 at a place of a text, and the two
// writers of outside text that follow it (the JSON document and the visible
// form at a terminal) on the C1 controls.
#include <gtest/gtest.h>

#include <string>

#include "output/json.h"
#include "engine/utf8sequence.h"
#include "platform/visibletext.h"

namespace {

struct SequenceCase {
  const char* What;
  std::string Text;
  size_t WellFormed;  // WellFormedLength of the text
  size_t Subpart;     // SequenceAt(text, 0).Length when not well-formed
};

TEST(Utf8Sequence, WellFormedLengthAndMaximalSubpart) {
  const SequenceCase cases[] = {
      {"ASCII", "a", 1, 0},
      {"two bytes", "\xc3\xa6", 2, 0},
      {"three bytes", "\xe2\x82\xac", 3, 0},
      {"four bytes", "\xf0\x9f\x98\x80", 4, 0},
      {"U+10FFFF", "\xf4\x8f\xbf\xbf", 4, 0},
      {"last before the surrogates", "\xed\x9f\xbf", 3, 0},
      {"lone continuation", "\x80", 0, 1},
      {"overlong C0", "\xc0\x80", 0, 1},
      {"F5", "\xf5\x80\x80\x80", 0, 1},
      {"overlong E0 80", "\xe0\x80\x80", 0, 1},
      {"surrogate ED A0", "\xed\xa0\x80", 0, 1},
      {"above U+10FFFF", "\xf4\x90\x80\x80", 0, 1},
      {"lead byte second", "\xc3\xc3\xa6", 0, 1},
      {"lead byte third", "\xe2\x82\xc3\xa6", 0, 2},
      {"lead byte fourth", "\xf0\x9f\x98\xc3\xa6", 0, 3},
      {"ASCII fourth", "\xf0\x9f\x98" "A", 0, 3},
      {"cut at the end", "\xe2\x82", 0, 2},
  };
  for (const SequenceCase& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(engine::WellFormedLength(c.Text), c.WellFormed);
    engine::Utf8Sequence s = engine::SequenceAt(c.Text, 0);
    EXPECT_EQ(s.WellFormed, c.WellFormed > 0);
    EXPECT_EQ(s.Length, c.WellFormed > 0 ? c.WellFormed : c.Subpart);
  }
  EXPECT_EQ(engine::WellFormedLength(""), 0u);
}

// U+0080 to U+009F in UTF-8 are well-formed but act on a terminal: both
// writers escape them, and U+00A0 after them passes as it is.
TEST(Utf8Sequence, BothWritersEscapeTheC1Controls) {
  const std::string text = "a\xc2\x80\xc2\x9b" "2J\xc2\x9f\xc2\xa0";
  EXPECT_TRUE(output::IsWellFormedUtf8(text));
  EXPECT_EQ(output::JsonString(text), "\"a\\u0080\\u009b2J\\u009f\xc2\xa0\"");
  EXPECT_EQ(platform::VisibleText(text), "a\\xC2\\x80\\xC2\\x9B2J\\xC2\\x9F\xc2\xa0");
}

}  // namespace
