// A console that records what the help viewer draws, for tests linked
// against it instead of the terminal console. Keys come from a script; when
// the script runs out the keyboard input has ended.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace fakeconsole {

struct Cell {
  char Byte = ' ';
  bool High = false;
};

struct FakeState {
  bool Terminal = true;  // whether ConsoleBegin finds a terminal
  bool Begun = false;
  int Begins = 0, Ends = 0;
  std::array<std::array<Cell, 80>, 25> Cells{};
  int Column = 1, Row = 1;
  uint8_t Attribute = 0x07;
  std::deque<uint8_t> Keys;
  // The key reads (counted from 1) before which the screen is to be drawn
  // again, as after a stop or a change of the window's size.
  std::vector<int> RedrawBeforeRead;
  int Reads = 0;
  std::vector<std::string> Log;         // every call, in order
  // The lines drawn after each clear up to the footer, each ended by "|".
  std::vector<std::string> Pages;
  bool Recording = false;
  std::string PlainOut, PlainErr;
};

FakeState& Fake();
void ResetFake();

// Row 1..25 as text, trailing blanks removed.
std::string RowText(int row);

}  // namespace fakeconsole
