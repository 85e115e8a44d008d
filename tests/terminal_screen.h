// The screen of a terminal emulator, shared by every test that reads what
// the program shows at a terminal: bytes in, cells out.
#pragma once

#include <string>
#include <string_view>
#include <vterm.h>

#include "platform/glyphs.h"

namespace vt {

struct Terminal {
  VTerm* Vt = nullptr;
  VTermScreen* Screen = nullptr;
  int Rows = 25, Columns = 80;
};

inline Terminal Open(int rows, int columns) {
  Terminal t;
  t.Rows = rows;
  t.Columns = columns;
  t.Vt = vterm_new(rows, columns);
  vterm_set_utf8(t.Vt, 1);
  t.Screen = vterm_obtain_screen(t.Vt);
  vterm_screen_reset(t.Screen, 1);
  return t;
}

inline void Close(Terminal& t) {
  if (t.Vt) vterm_free(t.Vt);
  t.Vt = nullptr;
}

inline void Feed(Terminal& t, std::string_view bytes) {
  vterm_input_write(t.Vt, bytes.data(), bytes.size());
  vterm_screen_flush_damage(t.Screen);
}

// Column and row from 1, as the program counts them.
inline VTermScreenCell Cell(const Terminal& t, int column, int row) {
  VTermScreenCell cell{};
  vterm_screen_get_cell(t.Screen, VTermPos{row - 1, column - 1}, &cell);
  return cell;
}

inline char32_t CharAt(const Terminal& t, int column, int row) {
  char32_t c = Cell(t, column, row).chars[0];
  return c == 0 ? U' ' : c;
}

inline bool BoldAt(const Terminal& t, int column, int row) { return Cell(t, column, row).attrs.bold; }

// A row in UTF-8, trailing blanks removed.
inline std::string RowText(const Terminal& t, int row) {
  std::string text;
  for (int column = 1; column <= t.Columns; ++column) platform::AppendUtf8(text, CharAt(t, column, row));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Whether any row holds the text.
inline bool AnyRowHolds(const Terminal& t, std::string_view text) {
  for (int row = 1; row <= t.Rows; ++row)
    if (RowText(t, row).find(text) != std::string::npos) return true;
  return false;
}

// Every row, each ended by '|': the whole screen in a test's message.
inline std::string ScreenText(const Terminal& t) {
  std::string all;
  for (int row = 1; row <= t.Rows; ++row) all += RowText(t, row) + "|";
  return all;
}

// Cursor column and row from 1.
inline std::pair<int, int> Cursor(const Terminal& t) {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(t.Vt), &pos);
  return {pos.col + 1, pos.row + 1};
}

}  // namespace vt
