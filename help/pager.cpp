#include "help/pager.h"

#include <array>
#include <string>
#include <vector>
#include <string_view>

#include "help/helpfile.h"
#include "national/national.h"
#include "platform/console.h"

namespace help {
namespace {

constexpr std::string_view PageBreak = ".PA";
constexpr std::string_view Indent = "     ";
constexpr char HighlightSwitch = 2;
constexpr uint8_t HelpColour = 15;

// A decision code is a key's code, or for an extended key (a first code of
// 0) the scan code that follows, upper-cased either way: a scan code that is
// a small letter's code (Alt-F7 is 'n') pages as the capital does.
constexpr uint8_t ExtendedKey = 0;
constexpr uint8_t LeaveHelp = 27;  // Esc
constexpr uint8_t NextPageLetter = 'N';
constexpr uint8_t NextPageScan = 81;      // PgDn
constexpr uint8_t PreviousPageScan = 73;  // PgUp
// 'P' has no case of its own: its code is the Down arrow's scan code, so
// the one case turns the page back for both, and the Down arrow pages back.
constexpr uint8_t PreviousPageLetterOrDownScan = 'P';
static_assert(PreviousPageLetterOrDownScan == 80, "the Down arrow's scan code");

struct FooterPiece {
  bool High;
  std::string_view Text;
};

constexpr std::array<FooterPiece, 7> Footer{{
    {false, "Press "},
    {true, "'PgDn'"},
    {false, " for next page "},
    {true, "'PgUp'"},
    {false, " for previous, "},
    {true, "'Esc'"},
    {false, " to exit Help file."},
}};

std::string_view Slot(int index) { return LineText((*HelpLines)[index]); }

bool IsPageBreak(int index) { return Slot(index) == PageBreak; }

void SetIntensity(bool high) {
  if (high) {
    platform::HighIntensity();
  } else {
    platform::LowIntensity();
  }
}

// One help line after the indent; byte 2 switches the highlight, which
// carries on to the following lines of the page.
void DrawLine(std::string_view text, bool& highlight) {
  platform::WriteText(Indent);
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != HighlightSwitch) continue;
    if (i > start) platform::WriteText(text.substr(start, i - start));
    if (i < text.size()) {
      highlight = !highlight;
      SetIntensity(highlight);
    }
    start = i + 1;
  }
  platform::WriteLineEnd();
}

void DrawPage(bool& highlight) {
  while (LineIndex < EndMark && !IsPageBreak(LineIndex)) {
    DrawLine(Slot(LineIndex), highlight);
    ++LineIndex;
  }
}

bool Accepted(uint8_t code) {
  return code == ExtendedKey || code == LeaveHelp || code == NextPageLetter ||
         code == PreviousPageLetterOrDownScan;
}

// False when the page must be drawn again before a key is taken (the
// terminal lost it: the program was stopped, or the window was resized).
bool ReadDecisionCode(uint8_t& decision) {
  uint8_t key;
  do {
    if (!platform::ReadKeyOrRedraw(key)) return false;
  } while (!Accepted(national::UpperCaseChar(key)));
  if (key == ExtendedKey) key = platform::ReadKey();
  decision = national::UpperCaseChar(key);
  return true;
}

void GoToPreviousPage(int16_t pageMark) {
  do {
    --pageMark;
  } while (pageMark >= 1 && !IsPageBreak(pageMark));
  LineIndex = static_cast<int16_t>(pageMark + 1);
}

void GoToNextPage(int16_t pageMark) {
  if (LineIndex == EndMark) {
    // The page ended with the text: it is drawn again.
    LineIndex = pageMark == 1 ? int16_t{1} : static_cast<int16_t>(pageMark + 1);
  } else {
    ++LineIndex;  // past the ".PA" line
  }
}

void ActOn(uint8_t decision, int16_t pageMark) {
  switch (decision) {
    case PreviousPageScan:
    case PreviousPageLetterOrDownScan:
      GoToPreviousPage(pageMark);
      break;
    case NextPageScan:
    case NextPageLetter:
      GoToNextPage(pageMark);
      break;
    case LeaveHelp:
      LineIndex = EndMark;
      platform::WriteLineEnd();
      break;
    default:
      break;
  }
}

}  // namespace

void WriteHelpFooter() {
  platform::PlaceCursor(3, 25);
  for (const FooterPiece& piece : Footer) {
    SetIntensity(piece.High);
    platform::WriteText(piece.Text);
  }
  platform::LowIntensity();
}

void PageHelp() {
  platform::SetTextColour(HelpColour);
  while (LineIndex < EndMark) {
    int16_t pageStart = LineIndex;
    int16_t pageMark = LineIndex - 1 < 1 ? int16_t{1} : static_cast<int16_t>(LineIndex - 1);
    platform::ClearScreen();
    bool highlight = false;
    platform::LowIntensity();
    DrawPage(highlight);
    WriteHelpFooter();
    uint8_t decision;
    if (ReadDecisionCode(decision)) {
      ActOn(decision, pageMark);
    } else {
      LineIndex = pageStart;
    }
  }
}

void WritePlainHelp() {
  // A form feed where a page ends: a printer starts a new sheet, and a pager
  // such as less shows it, so the pages do not run together.
  std::vector<std::string> pages(1);
  for (int i = LineIndex; i < EndMark; ++i) {
    if (IsPageBreak(i)) {
      pages.emplace_back();
      continue;
    }
    for (char c : Slot(i)) {
      if (c != HighlightSwitch) pages.back() += c;
    }
    pages.back() += "\r\n";
  }
  platform::WritePlainPages(pages);
}

}  // namespace help
