// The program's own help file keeps to the form the pager shows well:
// CR LF lines, no line wider than the row after the indent, no page taller
// than the screen above the footer, every option explained.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "help/helpfile.h"
#include "tests/whole_file.h"

namespace {

TEST(ShippedHelpFile, LinesEndWithCrLf) {
  std::string bytes = testing_support::ReadWholeFile(QUILVEN_HELP_FILE);
  ASSERT_FALSE(bytes.empty());
  ASSERT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r') {
      EXPECT_EQ(bytes[i + 1], '\n') << "at byte " << i;
    }
    if (bytes[i] == '\n') {
      EXPECT_EQ(bytes[i - 1], '\r') << "at byte " << i;
    }
    EXPECT_NE(bytes[i], '\x1a');
  }
}

TEST(ShippedHelpFile, FitsTheScreenAndTheStore) {
  help::HelpLineStore lines{};
  ASSERT_TRUE(help::ReadHelpFile(QUILVEN_HELP_FILE, lines));
  int endMark = std::stoi(std::string(help::LineText(lines[0])));
  int pages = 1, pageLines = 0, switches = 0;
  std::string all;
  for (int i = 1; i < endMark; ++i) {
    std::string text(help::LineText(lines[i]));
    if (text == ".PA") {
      ++pages;
      pageLines = 0;
      continue;
    }
    EXPECT_LE(++pageLines, 24) << "page " << pages << " too long at line " << i;
    size_t visible = 0;
    for (char c : text) {
      if (c == '\x02') {
        ++switches;
      } else {
        ++visible;
      }
    }
    EXPECT_LE(visible, 75u) << "line " << i;
    EXPECT_EQ(switches % 2, 0) << "highlight left on at line " << i;
    all += text + "\n";
  }
  EXPECT_GE(pages, 3);
  EXPECT_GT(switches, 0);
  EXPECT_NE(help::LineText(lines[endMark - 1]), ".PA");
  for (const char* word : {"/ESCLIST", "/DETAILS", "/C1", "/SUB", "/TOTAL", "/UTF8", "HELPDIR",
                           "--json", "Exit codes", "255"})
    EXPECT_NE(all.find(word), std::string::npos) << word;
}

// The help file is built from its source with the program's version put in;
// every other byte, CR LF and code page 865 letters among them, stays.
TEST(ShippedHelpFile, IsItsSourceWithTheVersionPutIn) {
  std::string source = testing_support::ReadWholeFile(QUILVEN_HELP_SOURCE);
  const std::string mark = "@PROJECT_VERSION@";
  ASSERT_NE(source.find(mark), std::string::npos);
  for (size_t at = source.find(mark); at != std::string::npos; at = source.find(mark, at))
    source.replace(at, mark.size(), QUILVEN_VERSION);
  std::string built = testing_support::ReadWholeFile(QUILVEN_HELP_FILE);
  EXPECT_EQ(built, source);
  EXPECT_EQ(built.substr(0, built.find(" - ")), "\x02QUILVEN " QUILVEN_VERSION "\x02");
}

}  // namespace
