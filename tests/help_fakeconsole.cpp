/*
 * Replaces the console calls with ones that act on a single shared state, so a test can script the
 * keys and then inspect what was drawn. Text goes two ways: character by character into a 25 by 80
 * grid that wraps and scrolls, and whole into the current page while recording is on. Clearing the
 * screen opens a page and starts recording; placing the cursor stops it. State outlives a test
 * unless it is reset.
 */
#include "tests/help_fakeconsole.h"

#include <algorithm>
#include <string_view>

#include "platform/console.h"

namespace fakeconsole {

FakeState& Fake() {
  static FakeState state;
  return state;
}

void ResetFake() { Fake() = FakeState{}; }

std::string RowText(int row) {
  std::string text;
  for (const Cell& c : Fake().Cells[row - 1]) text += c.Byte;
  // On an all-blank row the search gives npos, and npos + 1 wraps to 0, so the whole text is
  // erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

namespace {

void NextRow() {
  FakeState& f = Fake();
  if (f.Row < 25) {
    ++f.Row;
    return;
  }
  for (int r = 0; r < 24; ++r) f.Cells[r] = f.Cells[r + 1];
  f.Cells[24] = {};
}

void Put(char c) {
  FakeState& f = Fake();
  if (c == '\r') {
    f.Column = 1;
    return;
  }
  if (c == '\n') {
    NextRow();
    return;
  }
  f.Cells[f.Row - 1][f.Column - 1] = {c, (f.Attribute & 0x08) != 0};
  // Wraps as soon as column 80 is filled: a 5-blank indent plus 75 characters, then a line end,
  // takes two rows.
  if (++f.Column > 80) {
    f.Column = 1;
    NextRow();
  }
}

void AppendToPage(std::string_view text) {
  FakeState& f = Fake();
  if (f.Recording) f.Pages.back() += text;
}

}  // namespace

}  // namespace fakeconsole

namespace platform {

using fakeconsole::Fake;

void ConsoleStartup() {}

bool ConsoleBegin() {
  ++Fake().Begins;
  Fake().Begun = Fake().Terminal;
  return Fake().Terminal;
}

void ConsoleEnd() {
  ++Fake().Ends;
  Fake().Begun = false;
}

void SetTextColour(uint8_t colour) {
  // Keeps the background bits: 0x17 with colour 0x0E gives 0x1E, whose 0x08 bit marks later cells
  // high.
  Fake().Attribute = static_cast<uint8_t>((Fake().Attribute & 0x70) | (colour & 0x8F));
  Fake().Log.push_back("colour " + std::to_string(colour));
}

void HighIntensity() {
  Fake().Attribute |= 0x08;
  Fake().Log.push_back("high");
}

void LowIntensity() {
  Fake().Attribute &= 0xF7;
  Fake().Log.push_back("low");
}

void ClearScreen() {
  Fake().Cells = {};
  Fake().Column = Fake().Row = 1;
  Fake().Pages.emplace_back();
  Fake().Recording = true;
  Fake().Log.push_back("clear");
}

void PlaceCursor(int column, int row) {
  Fake().Log.push_back("place " + std::to_string(column) + "," + std::to_string(row));
  // Recording stops even when the position is out of range and the cursor stays put.
  Fake().Recording = false;
  if (column < 1 || column > 80 || row < 1 || row > 25) return;
  Fake().Column = column;
  Fake().Row = row;
}

void WriteText(std::string_view text) {
  Fake().Log.push_back("text " + std::string(text));
  for (char c : text) fakeconsole::Put(c);
  // The indent is the pager's frame, not the line's text.
  if (text != "     ") fakeconsole::AppendToPage(text);
}

void WriteLineEnd() {
  Fake().Log.push_back("lineend");
  fakeconsole::Put('\r');
  fakeconsole::Put('\n');
  fakeconsole::AppendToPage("|");
}

uint8_t ReadKey() {
  Fake().Log.push_back("key");
  ++Fake().Reads;
  if (Fake().Keys.empty()) return 27;
  uint8_t key = Fake().Keys.front();
  Fake().Keys.pop_front();
  return key;
}

bool ReadKeyOrRedraw(uint8_t& key) {
  std::vector<int>& redraws = Fake().RedrawBeforeRead;
  // A redraw is not counted as a read and its entry is erased, so with {1} the first call returns
  // false and the second reads key 1.
  auto due = std::find(redraws.begin(), redraws.end(), Fake().Reads + 1);
  if (due != redraws.end()) {
    redraws.erase(due);
    Fake().Log.push_back("redraw");
    return false;
  }
  key = ReadKey();
  return true;
}

bool KeyboardEnded() { return Fake().Keys.empty(); }

void WritePlainText(std::string_view text) { Fake().PlainOut += text; }

void WritePlainMessage(std::string_view text) { Fake().PlainErr += text; }

void WritePlainPages(std::span<const std::string> pages) {
  for (size_t i = 0; i < pages.size(); ++i) Fake().PlainOut += (i > 0 ? "\f\r\n" : "") + pages[i];
}

}  // namespace platform
